// Vexa-Sensor-Receiver for JavaScript: decodes the 36-byte SensorMsg records a host of
// Vexa-Sensor-Native sends, builds the receiver's three requests, cuts a byte stream into records.

/** What the functions take as bytes: a Node Buffer is a typed array too. Any alignment. */
export type Bytes = ArrayBufferLike | ArrayBufferView;

/** The size of a record on the transport, in bytes. */
export declare const RECORD_BYTES: 36;

/** The record's type codes. */
export declare const Type: Readonly<{
  /** Host to receiver: a sample. */
  AccelerometerEvent: 1;
  /** Host to receiver: the sensor `handle` is back. */
  Reattach: 2;
  /** Receiver to host. */
  EnableSensor: 129;
  /** Receiver to host. */
  DisableSensor: 130;
  /** Receiver to host: the period (ms) in bytes 8 to 11. */
  SetSensorPeriod: 131;
  /** Host to receiver: stop receiving. */
  StopReceiver: 200;
}>;

/**
 * "ok" for types 1, 2 and 200; "too-short" for fewer than 36 bytes; "unknown-type" for a code the
 * record does not define; "wrong-direction" for 129, 130 and 131, requests, which go from the
 * receiver to the host.
 */
export type RecordStatus = 'ok' | 'too-short' | 'unknown-type' | 'wrong-direction';

/** A decoded record. For "too-short" every number is 0 and `raw` is [0n, 0n, 0n]. */
export interface DecodedRecord {
  status: RecordStatus;
  /** Signed 32-bit, bytes 4 to 7. */
  type: number;
  /** Signed 32-bit, bytes 0 to 3: the sensor concerned (1 is the accelerometer). */
  handle: number;
  /**
   * The acceleration in g, as the host passed it: -raw / 1000000 in double precision, NaN where
   * raw is -2^63 (the host's NaN, an infinity, or 9.2e12 g or more); less than 0.000001 g plus
   * |x|·2^-23 from the float the host passed. 0 in the other records a host sends.
   */
  x: number;
  /** As `x`. */
  y: number;
  /** As `x`. */
  z: number;
  /**
   * The three values as stored, signed 64-bit, bytes 8, 16 and 24: for an AccelerometerEvent the
   * acceleration in millionths of g with its sign inverted (the host's float times 1000000 in
   * single precision, truncated toward zero, negated).
   */
  raw: [bigint, bigint, bigint];
  /** Unsigned 32-bit, bytes 32 to 35, as received. */
  reserved: number;
}

/**
 * Decodes the record in the first 36 bytes (more are ignored: a transport may carry 40). Every
 * field is filled from the bytes whatever the status, but "too-short".
 * @throws {TypeError} if `bytes` is not an ArrayBuffer, a SharedArrayBuffer, a typed array or a
 *   DataView, or its buffer is detached.
 */
export declare function decode(bytes: Bytes): DecodedRecord;

/**
 * The request to switch the sensor `handle` on: a new 36-byte record, 0 where a field is unused.
 * @param handle an integer from -2^31 to 2^31 - 1
 * @throws {TypeError} if `handle` is not a number.
 * @throws {RangeError} if it is not such an integer.
 */
export declare function encodeEnable(handle: number): Uint8Array;

/**
 * The request to switch the sensor `handle` off: a new 36-byte record, 0 where a field is unused.
 * @param handle an integer from -2^31 to 2^31 - 1
 * @throws {TypeError} if `handle` is not a number.
 * @throws {RangeError} if it is not such an integer.
 */
export declare function encodeDisable(handle: number): Uint8Array;

/**
 * The request for a report every `periodMs` milliseconds from the sensor `handle`: a new 36-byte
 * record with the period in bytes 8 to 11, 0 where a field is unused.
 * @param handle an integer from -2^31 to 2^31 - 1
 * @param periodMs an integer from 0 to 2^32 - 1
 * @throws {TypeError} if either is not a number.
 * @throws {RangeError} if either is not such an integer.
 */
export declare function encodeSetPeriod(handle: number, periodMs: number): Uint8Array;

/** Cuts the bytes of a byte-stream transport (a WebSocket stream, TCP, a pipe) into records. */
export declare class RecordStream {
  /**
   * Takes the next chunk, of any size (0 included), and returns the whole records it completes,
   * in order, each a new 36-byte Uint8Array of its own: the chunk may be reused.
   * @throws {TypeError} as decode does; the stream is then unchanged.
   */
  push(chunk: Bytes): Uint8Array[];
  /** The bytes of an unfinished record, 0 to 35. */
  get pending(): number;
}
