// Vexa-Sensor-Receiver for JavaScript: the receiver's side of the SensorMsg record, for browser and
// Node receivers. Decodes the 36-byte records a host of Vexa-Sensor-Native sends, builds the three
// requests a receiver sends back, and cuts a byte stream into records. No dependencies, no
// transport. Every field is little-endian and read at any alignment:
//
//   offset  size  field
//        0     4  handle    signed: the sensor concerned (1 is the accelerometer)
//        4     4  type      a Type code
//        8     8  values 0  AccelerometerEvent: x; SetSensorPeriod: the period (ms) in bytes 8 to 11
//       16     8  values 1  AccelerometerEvent: y
//       24     8  values 2  AccelerometerEvent: z
//       32     4  reserved  0 in every record the library builds

/** The size of a record on the transport, in bytes. */
export const RECORD_BYTES = 36;

/** The record's type codes. */
export const Type = Object.freeze({
  AccelerometerEvent: 1, // host to receiver: a sample
  Reattach: 2, // host to receiver: the sensor `handle` is back
  EnableSensor: 129, // receiver to host
  DisableSensor: 130, // receiver to host
  SetSensorPeriod: 131, // receiver to host
  StopReceiver: 200, // host to receiver: stop receiving
});

const INT64_MIN = -(2n ** 63n);

// Brand checks rather than instanceof, so that a buffer from another realm (an iframe, a vm
// context) is accepted too.
const bufferByteLengthGetters = [ArrayBuffer, globalThis.SharedArrayBuffer]
  .filter((constructor) => typeof constructor === 'function')
  .map((constructor) => Object.getOwnPropertyDescriptor(constructor.prototype, 'byteLength').get);

function isBuffer(value) {
  return bufferByteLengthGetters.some((byteLength) => {
    try {
      return byteLength.call(value) >= 0;
    } catch {
      return false;
    }
  });
}

// The bytes of an ArrayBuffer, a SharedArrayBuffer, a typed array (a Node Buffer included) or a
// DataView, as a plain Uint8Array over the same memory.
function bytesOf(value, caller) {
  if (ArrayBuffer.isView(value)) return new Uint8Array(value.buffer, value.byteOffset, value.byteLength);
  if (isBuffer(value)) return new Uint8Array(value);
  const got = value === null ? 'null' : typeof value;
  throw new TypeError(`${caller}: expected an ArrayBuffer, a typed array or a DataView, got ${got}`);
}

const statusOfType = new Map([
  [Type.AccelerometerEvent, 'ok'],
  [Type.Reattach, 'ok'],
  [Type.StopReceiver, 'ok'],
  [Type.EnableSensor, 'wrong-direction'],
  [Type.DisableSensor, 'wrong-direction'],
  [Type.SetSensorPeriod, 'wrong-direction'],
]);

// Millionths of g, sign inverted, back to g. Negated as an integer, so 0 gives +0; INT64_MIN, the
// one value with no negation, stands for NaN. Number() rounds to nearest, like C's conversion.
function acceleration(stored) {
  return stored === INT64_MIN ? NaN : Number(-stored) / 1e6;
}

/**
 * Decodes the record in the first 36 bytes of `bytes` (more are ignored: a transport may carry 40).
 *
 * `status` is "ok" (types 1, 2 and 200), "too-short" (fewer than 36 bytes: every number is then 0
 * and `raw` is [0n, 0n, 0n]), "unknown-type", or "wrong-direction" (129, 130 and 131: requests,
 * which go from the receiver to the host). Every other field is filled from the bytes whatever
 * the status, but too-short, so that a receiver can report what it got.
 *
 * `raw` holds the three stored values as signed 64-bit BigInts: for an AccelerometerEvent, the
 * host's acceleration in millionths of g with its sign inverted (the host's float times 1000000 in
 * single precision, truncated toward zero, negated). `x`, `y` and `z` give it back in g, as the
 * host passed it: -raw / 1000000 in double precision, NaN where raw is -2^63 (the host's NaN, an
 * infinity, or 9.2e12 g or more), less than 0.000001 g plus |x|·2^-23 from the float the host
 * passed. They are 0 in the other records a host sends.
 *
 * @param {ArrayBufferLike | ArrayBufferView} bytes any alignment, any byteOffset
 * @throws {TypeError} if `bytes` is not an ArrayBuffer, a SharedArrayBuffer, a typed array or a
 *   DataView, or its buffer is detached
 */
export function decode(bytes) {
  const record = bytesOf(bytes, 'decode');
  if (record.byteLength < RECORD_BYTES) {
    return { status: 'too-short', type: 0, handle: 0, x: 0, y: 0, z: 0, raw: [0n, 0n, 0n], reserved: 0 };
  }
  const view = new DataView(record.buffer, record.byteOffset, RECORD_BYTES);
  const type = view.getInt32(4, true);
  const raw = [view.getBigInt64(8, true), view.getBigInt64(16, true), view.getBigInt64(24, true)];
  return {
    status: statusOfType.get(type) ?? 'unknown-type',
    type,
    handle: view.getInt32(0, true),
    x: acceleration(raw[0]),
    y: acceleration(raw[1]),
    z: acceleration(raw[2]),
    raw,
    reserved: view.getUint32(32, true),
  };
}

function checkInteger(value, name, caller, min, max) {
  if (typeof value !== 'number') throw new TypeError(`${caller}: ${name} must be a number, got ${typeof value}`);
  if (!Number.isInteger(value) || value < min || value > max) {
    throw new RangeError(`${caller}: ${name} must be an integer from ${min} to ${max}, got ${value}`);
  }
}

function encodeRequest(caller, handle, type, periodMs) {
  checkInteger(handle, 'handle', caller, -0x80000000, 0x7fffffff);
  checkInteger(periodMs, 'periodMs', caller, 0, 0xffffffff);
  const record = new Uint8Array(RECORD_BYTES);
  const view = new DataView(record.buffer);
  view.setInt32(0, handle, true);
  view.setUint32(4, type, true);
  view.setUint32(8, periodMs, true);
  return record;
}

// The receiver's requests. Each returns a new 36-byte Uint8Array, 0 where a field is not used.
// A handle is an integer from -2^31 to 2^31 - 1, a period (ms) one from 0 to 2^32 - 1; an argument
// that is not a number throws a TypeError, a number outside these a RangeError.

/** The request to switch the sensor `handle` on. @throws {TypeError | RangeError} */
export function encodeEnable(handle) {
  return encodeRequest('encodeEnable', handle, Type.EnableSensor, 0);
}

/** The request to switch the sensor `handle` off. @throws {TypeError | RangeError} */
export function encodeDisable(handle) {
  return encodeRequest('encodeDisable', handle, Type.DisableSensor, 0);
}

/** The request for a report every `periodMs` ms from the sensor `handle`. @throws {TypeError | RangeError} */
export function encodeSetPeriod(handle, periodMs) {
  return encodeRequest('encodeSetPeriod', handle, Type.SetSensorPeriod, periodMs);
}

/** Cuts the bytes of a byte-stream transport (a WebSocket stream, TCP, a pipe) into records. */
export class RecordStream {
  #pending = new Uint8Array(RECORD_BYTES);
  #count = 0;

  /**
   * Takes the next chunk of the stream, of any size (0 included), and returns the whole records
   * it completes, in order, each a new 36-byte Uint8Array of its own: the chunk may be reused.
   * @param {ArrayBufferLike | ArrayBufferView} chunk
   * @returns {Uint8Array[]}
   * @throws {TypeError} as decode does; the stream is then unchanged
   */
  push(chunk) {
    const bytes = bytesOf(chunk, 'RecordStream.push');
    const records = [];
    let next = 0;
    // An unfinished record is completed first, from the start of this chunk.
    if (this.#count > 0) {
      next = Math.min(RECORD_BYTES - this.#count, bytes.length);
      this.#pending.set(bytes.subarray(0, next), this.#count);
      this.#count += next;
      if (this.#count < RECORD_BYTES) return records;
      records.push(this.#pending.slice());
    }
    for (; bytes.length - next >= RECORD_BYTES; next += RECORD_BYTES) {
      records.push(bytes.slice(next, next + RECORD_BYTES));
    }
    this.#pending.set(bytes.subarray(next));
    this.#count = bytes.length - next;
    return records;
  }

  /** The bytes of an unfinished record, 0 to 35. */
  get pending() {
    return this.#count;
  }
}
