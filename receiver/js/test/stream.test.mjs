// RecordStream: a byte stream cut into whole records, in order, whatever the chunks.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { RECORD_BYTES, RecordStream, decode, encodeSetPeriod } from '../vexa-sensor-receiver.mjs';

// Five records, every byte of the stream distinct from its neighbours in both directions, so that
// a record cut one byte off, or two records swapped, shows.
const recordCount = 5;
const records = Array.from({ length: recordCount }, (_, index) =>
  Uint8Array.from({ length: RECORD_BYTES }, (_, at) => (index * RECORD_BYTES + at * 7 + 1) & 0xff),
);
const stream = new Uint8Array(recordCount * RECORD_BYTES);
records.forEach((record, index) => stream.set(record, index * RECORD_BYTES));

function repeat(sizes, total) {
  const chunks = [];
  for (let fed = 0, next = 0; fed < total; next = (next + 1) % sizes.length) {
    const size = Math.min(sizes[next], total - fed);
    chunks.push(size);
    fed += size;
  }
  return chunks;
}

const total = stream.length;
const chunkings = [
  { name: 'byte by byte', sizes: repeat([1], total) },
  { name: '35 then 1, over and over', sizes: repeat([35, 1], total) },
  { name: '1 then 35, over and over', sizes: repeat([1, 35], total) },
  { name: 'records exactly', sizes: repeat([36], total) },
  { name: '37 at a time', sizes: repeat([37], total) },
  { name: '72 at a time', sizes: repeat([72], total) },
  { name: 'empty chunks between', sizes: [0, 10, 0, 0, 26, 0, 36, 0, 50, 0, 58, 0] },
  { name: 'a pending record finished, whole ones, a new one started', sizes: [20, 124, 36] },
  { name: 'one big chunk', sizes: [total] },
];

// The ways a transport hands over a chunk; each one put in a scratch buffer at an odd offset that
// is overwritten after the push, as a transport reusing its buffer would.
const kinds = [
  (scratch, size) => new Uint8Array(scratch, 1, size),
  (scratch, size) => new DataView(scratch, 3, size),
  (scratch, size) => Buffer.from(scratch, 5, size),
];

for (const { name, sizes } of chunkings) {
  test(`a stream fed ${name}`, () => {
    assert.equal(sizes.reduce((sum, size) => sum + size, 0), total);
    const receiver = new RecordStream();
    const scratch = new ArrayBuffer(total + 8);
    const received = [];
    let fed = 0;
    sizes.forEach((size, index) => {
      const chunk = kinds[index % kinds.length](scratch, size);
      new Uint8Array(chunk.buffer, chunk.byteOffset, size).set(stream.subarray(fed, fed + size));
      const completed = receiver.push(chunk);
      new Uint8Array(scratch).fill(0xee);
      fed += size;
      assert.ok(Array.isArray(completed));
      assert.equal(completed.length, Math.floor(fed / RECORD_BYTES) - received.length, `after ${fed} bytes`);
      assert.equal(receiver.pending, fed % RECORD_BYTES, `pending after ${fed} bytes`);
      received.push(...completed);
    });
    assert.equal(received.length, recordCount);
    received.forEach((record, index) => {
      assert.equal(Object.getPrototypeOf(record), Uint8Array.prototype, `record ${index} is a plain Uint8Array`);
      assert.equal(record.byteOffset, 0);
      assert.equal(record.buffer.byteLength, RECORD_BYTES, `record ${index} has a buffer of its own`);
      assert.deepEqual(record, records[index], `record ${index}`);
    });
  });
}

test('a stream keeps a trailing part of a record until the rest comes, also from an ArrayBuffer', () => {
  const receiver = new RecordStream();
  const request = encodeSetPeriod(1, 20);
  const head = new Uint8Array(RECORD_BYTES + 10);
  head.set(records[0]);
  head.set(request.subarray(0, 10), RECORD_BYTES);
  assert.deepEqual(receiver.push(head.buffer), [records[0]]);
  assert.equal(receiver.pending, 10);
  assert.deepEqual(receiver.push(new ArrayBuffer(0)), []);
  assert.equal(receiver.pending, 10);
  const [completed, ...rest] = receiver.push(request.slice(10).buffer);
  assert.deepEqual(rest, []);
  assert.equal(receiver.pending, 0);
  assert.equal(decode(completed).raw[0], 20n);
});

test('a chunk that is not bytes is refused and leaves the stream as it was', () => {
  const receiver = new RecordStream();
  assert.deepEqual(receiver.push(stream.subarray(0, 30)), []);
  assert.throws(() => receiver.push('not bytes'), TypeError);
  assert.throws(() => receiver.push(null), TypeError);
  assert.equal(receiver.pending, 30);
  assert.deepEqual(receiver.push(stream.subarray(30, 72)), [records[0], records[1]]);
  assert.equal(receiver.pending, 0);
});

test('streams are independent of each other', () => {
  const first = new RecordStream();
  const second = new RecordStream();
  first.push(stream.subarray(0, 20));
  assert.equal(second.pending, 0);
  assert.deepEqual(second.push(stream.subarray(RECORD_BYTES, 2 * RECORD_BYTES)), [records[1]]);
  assert.deepEqual(first.push(stream.subarray(20, RECORD_BYTES)), [records[0]]);
});
