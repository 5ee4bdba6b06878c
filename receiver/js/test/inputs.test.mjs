// Every kind of byte container decode and RecordStream take: the same 36 bytes give the same
// record, read from the view's own bytes only, whatever the view's element type, offset or realm.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { runInNewContext } from 'node:vm';

import { RecordStream, decode } from '../vexa-sensor-receiver.mjs';

// A sample record: handle 1, type 1, every byte after them different.
const record = Uint8Array.from({ length: 36 }, (_, at) => [1, 0, 0, 0, 1, 0, 0, 0][at] ?? 0x10 + at);
const expected = decode(record);

// The record at byte `offset` of a larger buffer whose other bytes are all 0xff.
function placed(offset, Kind = ArrayBuffer) {
  const buffer = new Kind(offset + 36 + 12);
  new Uint8Array(buffer).fill(0xff);
  new Uint8Array(buffer, offset, 36).set(record);
  return buffer;
}

const inputs = [
  { name: 'Uint32Array at byteOffset 4', input: () => new Uint32Array(placed(4), 4, 9) },
  { name: 'BigInt64Array at byteOffset 8, longer', input: () => new BigInt64Array(placed(8), 8, 5) },
  { name: 'Int16Array at byteOffset 2', input: () => new Int16Array(placed(2), 2, 18) },
  { name: 'Float64Array, longer', input: () => new Float64Array(placed(0), 0, 6) },
  { name: 'Uint8ClampedArray at byteOffset 7', input: () => new Uint8ClampedArray(placed(7), 7, 36) },
  { name: 'DataView at byteOffset 5, longer', input: () => new DataView(placed(5), 5, 40) },
  { name: 'Node Buffer from the shared pool', input: () => Buffer.from(record) },
  { name: 'SharedArrayBuffer', input: () => placed(0, SharedArrayBuffer).slice(0, 36) },
  { name: 'Uint8Array over a SharedArrayBuffer', input: () => new Uint8Array(placed(3, SharedArrayBuffer), 3, 36) },
  {
    name: 'ArrayBuffer of another realm',
    input: () => runInNewContext('bytes => Uint8Array.from(bytes).buffer')(Array.from(record)),
  },
  {
    name: 'Uint8Array of another realm',
    input: () => runInNewContext('bytes => Uint8Array.from(bytes)')(Array.from(record)),
  },
];

test('every kind of byte container gives the same record', async (t) => {
  assert.equal(expected.status, 'ok');
  for (const { name, input } of inputs) {
    await t.test(name, () => {
      assert.deepEqual(decode(input()), expected);
      const records = new RecordStream().push(input());
      assert.equal(records.length, 1);
      assert.deepEqual(records[0], record);
    });
  }
});

test('a view one byte short of a record is too short, whatever its buffer holds beyond', () => {
  const short = [
    new Uint8Array(placed(1), 1, 35),
    new DataView(placed(0), 0, 35),
    new Uint8Array(placed(0)).subarray(1, 36),
  ];
  for (const input of short) {
    assert.deepEqual(decode(input), {
      status: 'too-short',
      type: 0,
      handle: 0,
      x: 0,
      y: 0,
      z: 0,
      raw: [0n, 0n, 0n],
      reserved: 0,
    });
  }
});

test('each decode gives a record of its own, none tied to the bytes', () => {
  const bytes = record.slice();
  const decoded = decode(bytes);
  bytes.fill(0);
  assert.deepEqual(decoded, expected);
  const empty = new Uint8Array(0);
  assert.notEqual(decode(empty), decode(empty));
  assert.notEqual(decode(empty).raw, decode(empty).raw);
  assert.notEqual(decode(record).raw, decode(record).raw);
});
