// What a receiver gets from the package: its name resolves, through the exports map, to this
// module, and every file the package lists or points to is there.
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { test } from 'node:test';

import * as byPath from '../vexa-sensor-receiver.mjs';

const root = new URL('../', import.meta.url);
const manifest = JSON.parse(readFileSync(new URL('package.json', root), 'utf8'));

test('the package name resolves to the module', async () => {
  const byName = await import(manifest.name);
  assert.equal(byName, byPath);
  assert.deepEqual(Object.keys(byName).sort(), [
    'RECORD_BYTES', 'RecordStream', 'Type', 'decode', 'encodeDisable', 'encodeEnable', 'encodeSetPeriod',
  ]);
});

test('every file the package lists or points to is there', () => {
  const { types, default: module } = manifest.exports['.'];
  const paths = [...manifest.files, types, module, manifest.main, manifest.types];
  for (const path of paths) assert.ok(existsSync(new URL(path, root)), `${path} is missing`);
  for (const path of [types, module, manifest.main, manifest.types]) {
    const name = path.replace(/^\.\//, '');
    assert.ok(manifest.files.includes(name), `${path} is not in files`);
  }
});
