// The arguments the module refuses, and the error each gets.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { RecordStream, decode, encodeDisable, encodeEnable, encodeSetPeriod } from '../vexa-sensor-receiver.mjs';

// A buffer, or a view of one, whose memory has been transferred away.
function detached(View) {
  const buffer = new ArrayBuffer(36);
  const view = View ? new View(buffer) : buffer;
  structuredClone(buffer, { transfer: [buffer] });
  return view;
}

const handleRange = 'handle must be an integer from -2147483648 to 2147483647';
const periodRange = 'periodMs must be an integer from 0 to 4294967295';

// [call, the error, its message]; the call's text is the case's name.
const refused = [
  [() => decode(null), TypeError, /^decode: expected an ArrayBuffer, a typed array or a DataView, got null$/],
  [() => decode(), TypeError, /^decode: .*got undefined$/],
  [() => decode(36), TypeError, /^decode: .*got number$/],
  [() => decode('\x01'.repeat(36)), TypeError, /^decode: .*got string$/],
  [() => decode(new Array(36).fill(0)), TypeError, /^decode: .*got object$/],
  [() => decode({ byteLength: 36, byteOffset: 0, buffer: new ArrayBuffer(36) }), TypeError, /^decode: .*got object$/],
  [() => decode(detached()), TypeError],
  [() => decode(detached(Uint8Array)), TypeError],
  [() => decode(detached(DataView)), TypeError],
  [() => new RecordStream().push(null), TypeError, /^RecordStream\.push: .*got null$/],
  [() => new RecordStream().push(0), TypeError, /^RecordStream\.push: .*got number$/],
  [() => encodeEnable(), TypeError, /^encodeEnable: handle must be a number, got undefined$/],
  [() => encodeEnable('1'), TypeError, /^encodeEnable: handle must be a number, got string$/],
  [() => encodeEnable(1n), TypeError, /^encodeEnable: handle must be a number, got bigint$/],
  [() => encodeEnable(1.5), RangeError, new RegExp(`^encodeEnable: ${handleRange}, got 1.5$`)],
  [() => encodeEnable(NaN), RangeError, new RegExp(`^encodeEnable: ${handleRange}, got NaN$`)],
  [() => encodeEnable(Infinity), RangeError, new RegExp(`^encodeEnable: ${handleRange}, got Infinity$`)],
  [() => encodeEnable(2 ** 31), RangeError, new RegExp(`^encodeEnable: ${handleRange}, got 2147483648$`)],
  [() => encodeEnable(-(2 ** 31) - 1), RangeError, new RegExp(`^encodeEnable: ${handleRange}, got -2147483649$`)],
  [() => encodeDisable('7'), TypeError, /^encodeDisable: handle must be a number, got string$/],
  [() => encodeDisable(2 ** 31), RangeError, new RegExp(`^encodeDisable: ${handleRange}, got 2147483648$`)],
  [() => encodeDisable(-Infinity), RangeError, new RegExp(`^encodeDisable: ${handleRange}, got -Infinity$`)],
  [() => encodeSetPeriod(1), TypeError, /^encodeSetPeriod: periodMs must be a number, got undefined$/],
  [() => encodeSetPeriod(1, '16'), TypeError, /^encodeSetPeriod: periodMs must be a number, got string$/],
  [() => encodeSetPeriod('1', 16), TypeError, /^encodeSetPeriod: handle must be a number, got string$/],
  [() => encodeSetPeriod(2 ** 31, 16), RangeError, new RegExp(`^encodeSetPeriod: ${handleRange}, got 2147483648$`)],
  [() => encodeSetPeriod(1, -1), RangeError, new RegExp(`^encodeSetPeriod: ${periodRange}, got -1$`)],
  [() => encodeSetPeriod(1, 2 ** 32), RangeError, new RegExp(`^encodeSetPeriod: ${periodRange}, got 4294967296$`)],
  [() => encodeSetPeriod(1, 0.5), RangeError, new RegExp(`^encodeSetPeriod: ${periodRange}, got 0.5$`)],
  [() => encodeSetPeriod(1, NaN), RangeError, new RegExp(`^encodeSetPeriod: ${periodRange}, got NaN$`)],
];

test('refused arguments throw the documented error', async (t) => {
  for (const [call, error, message] of refused) {
    const name = String(call).replace(/^\(\) => /, '');
    await t.test(name, () => {
      assert.throws(call, (thrown) => {
        assert.equal(thrown.constructor, error, `${name} threw ${thrown}`);
        if (message) assert.match(thrown.message, message);
        return true;
      });
    });
  }
});

// -0 is the integer 0 to the encoders, as it is to the typed arrays.
test('-0 is taken as 0', () => {
  assert.deepEqual(encodeEnable(-0), encodeEnable(0));
  assert.deepEqual(encodeSetPeriod(-0, -0), encodeSetPeriod(0, 0));
});
