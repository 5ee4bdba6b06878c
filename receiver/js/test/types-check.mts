// Compiled, never run: a consumer of the package through its name, so that the exports map's
// types condition, the declarations, and a receiver's ordinary uses are checked together.
import {
  RECORD_BYTES,
  RecordStream,
  Type,
  decode,
  encodeDisable,
  encodeEnable,
  encodeSetPeriod,
  type Bytes,
  type DecodedRecord,
  type RecordStatus,
} from 'vexa-sensor-receiver';

const size: 36 = RECORD_BYTES;
const code: 200 = Type.StopReceiver;

function show(record: DecodedRecord): string {
  const status: RecordStatus = record.status;
  const [x, y, z]: [bigint, bigint, bigint] = record.raw;
  switch (status) {
    case 'ok':
      return record.type === Type.AccelerometerEvent ? `${record.x} ${record.y} ${record.z} g` : `type ${record.type}`;
    case 'too-short':
    case 'unknown-type':
    case 'wrong-direction':
      return `${status}: ${record.handle} ${x} ${y} ${z} ${record.reserved}`;
  }
}

const inputs: Bytes[] = [
  new ArrayBuffer(size),
  new SharedArrayBuffer(size),
  new Uint8Array(size),
  new BigInt64Array(5),
  new DataView(new ArrayBuffer(40)),
];
inputs.forEach((bytes) => show(decode(bytes)));

const requests: Uint8Array[] = [encodeEnable(1), encodeDisable(1), encodeSetPeriod(1, 20)];
const stream = new RecordStream();
const records: Uint8Array[] = requests.flatMap((request) => stream.push(request));
const pending: number = stream.pending;

// What the declarations refuse.
// @ts-expect-error a string is not bytes
decode('record');
// @ts-expect-error a plain array is not bytes
stream.push([1, 2, 3]);
// @ts-expect-error a handle is a number
encodeEnable('1');
// @ts-expect-error a period is required
encodeSetPeriod(1);
// @ts-expect-error pending is read-only
stream.pending = 0;
// @ts-expect-error Type is read-only
Type.Reattach = 3;
// @ts-expect-error not a status
const wrong: RecordStatus = 'too short';

export { code, pending, records, wrong };
