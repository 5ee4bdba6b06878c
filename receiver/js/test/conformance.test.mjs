// Every row of the conformance records, decoded as the sensor library's own tests wrote them, and
// the requests among them built again by the encoders.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';

import { decode, encodeDisable, encodeEnable, encodeSetPeriod } from '../vexa-sensor-receiver.mjs';

const recordsUrl = new URL('../../../conformance/records.txt', import.meta.url);

// One row a line of key=value tokens separated by single spaces; # starts a comment line.
function parseRows(text) {
  const rows = [];
  text.split('\n').forEach((line, index) => {
    if (line.trim() === '' || line.startsWith('#')) return;
    const row = { line: index + 1 };
    for (const token of line.split(' ')) {
      const equals = token.indexOf('=');
      assert.ok(equals > 0, `line ${index + 1}: "${token}" is not key=value`);
      const key = token.slice(0, equals);
      assert.ok(!(key in row), `line ${index + 1}: ${key} twice`);
      row[key] = token.slice(equals + 1);
    }
    rows.push(row);
  });
  return rows;
}

function hexBytes(hex) {
  assert.match(hex, /^(?:[0-9a-f]{2})*$/, 'bytes is lowercase hex');
  return Uint8Array.from(hex.match(/../g) ?? [], (pair) => parseInt(pair, 16));
}

function hexOf(bytes) {
  return Array.from(bytes, (byte) => byte.toString(16).padStart(2, '0')).join('');
}

function doubleOfBits(hex) {
  assert.match(hex, /^[0-9a-f]{16}$/);
  const view = new DataView(new ArrayBuffer(8));
  view.setBigUint64(0, BigInt(`0x${hex}`));
  return view.getFloat64(0);
}

function floatOfBits(hex) {
  assert.match(hex, /^[0-9a-f]{8}$/);
  const view = new DataView(new ArrayBuffer(4));
  view.setUint32(0, parseInt(hex, 16));
  return view.getFloat32(0);
}

function assertSameDouble(actual, bits, what) {
  const expected = doubleOfBits(bits);
  if (Number.isNaN(expected)) assert.ok(Number.isNaN(actual), `${what}: ${actual} is not NaN`);
  else assert.ok(Object.is(actual, expected), `${what}: ${actual} is not ${expected} (bits ${bits})`);
}

// The record amid other bytes, so that a decoder reading past the view or from the buffer's
// start shows.
function embedded(bytes, offset) {
  const buffer = new ArrayBuffer(offset + bytes.length + 8);
  new Uint8Array(buffer).fill(0xa5);
  new Uint8Array(buffer, offset, bytes.length).set(bytes);
  return buffer;
}

const rows = parseRows(readFileSync(recordsUrl, 'utf8'));

test('the records hold rows of every status and source', () => {
  const statuses = new Set(rows.map((row) => row.status));
  assert.deepEqual([...statuses].sort(), ['ok', 'too-short', 'unknown-type', 'wrong-direction']);
  const sources = new Set(rows.map((row) => row.source));
  for (const source of ['accelerometer', 'reattach', 'stop', 'enable', 'disable', 'period', 'bytes']) {
    assert.ok(sources.has(source), `no row of source ${source}`);
  }
});

test('decoding gives every field of every row', async (t) => {
  for (const row of rows) {
    await t.test(`${row.name} (line ${row.line})`, () => {
      const bytes = hexBytes(row.bytes);
      const inputs = {
        'a Uint8Array': bytes,
        'an ArrayBuffer': bytes.slice().buffer,
        'a Uint8Array at byteOffset 1': new Uint8Array(embedded(bytes, 1), 1, bytes.length),
        'a DataView at byteOffset 3': new DataView(embedded(bytes, 3), 3, bytes.length),
      };
      for (const [kind, input] of Object.entries(inputs)) {
        const what = `${row.name} from ${kind}`;
        const decoded = decode(input);
        assert.equal(decoded.status, row.status, `${what}: status`);
        assert.equal(decoded.type, Number(row.type), `${what}: type`);
        assert.equal(decoded.handle, Number(row.handle), `${what}: handle`);
        assert.deepEqual(decoded.raw, [BigInt(row.raw0), BigInt(row.raw1), BigInt(row.raw2)], `${what}: raw`);
        assert.equal(decoded.reserved, Number(row.reserved), `${what}: reserved`);
        assertSameDouble(decoded.x, row.x_bits, `${what}: x`);
        assertSameDouble(decoded.y, row.y_bits, `${what}: y`);
        assertSameDouble(decoded.z, row.z_bits, `${what}: z`);
      }
    });
  }
});

test('the encoders build the request rows byte for byte', async (t) => {
  const encoders = {
    enable: (row) => encodeEnable(Number(row.handle_in)),
    disable: (row) => encodeDisable(Number(row.handle_in)),
    period: (row) => encodeSetPeriod(Number(row.handle_in), Number(row.period_in)),
  };
  const requests = rows.filter((row) => row.source in encoders);
  assert.ok(requests.length > 0);
  for (const row of requests) {
    await t.test(row.name, () => {
      const record = encoders[row.source](row);
      assert.ok(record instanceof Uint8Array);
      assert.equal(hexOf(record), row.bytes);
    });
  }
});

// |x - f| < 0.000001 + |x|·2^-23 for the float f the host passed, as the module's documentation
// says; NaN only where f times 1000000 is NaN or reaches 2^63 in magnitude.
test('decoded samples are as close to the host floats as documented', () => {
  const samples = rows.filter((row) => row.source === 'accelerometer');
  assert.ok(samples.length > 0);
  for (const row of samples) {
    const decoded = decode(hexBytes(row.bytes));
    for (const axis of ['x', 'y', 'z']) {
      const host = floatOfBits(row[`${axis}_in`]);
      const value = decoded[axis];
      const what = `${row.name}: ${axis} ${value} from ${host}`;
      if (Number.isNaN(value)) assert.ok(!(Math.abs(Math.fround(host * 1e6)) < 2 ** 63), what);
      else assert.ok(Math.abs(value - host) < 1e-6 + Math.abs(value) * 2 ** -23, what);
    }
  }
});
