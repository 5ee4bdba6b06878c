// The demo host: it wires the library exactly as a host would and plays the receiver.
//
//   1. loads the library by file name and resolves its exports;
//   2. installs a log callback that prints each line to standard error;
//   3. with --simulate, installs the simulated sensor service through Vexa-Sensor-Simulator's C
//      API, before HostInit, so the library's CoCreateInstance reaches it, and sets up the
//      scenario's accelerometers, the stream of the one that reports (gravity, or --replay's
//      trace) and the platform call that fails;
//   4. SensorMsgInit(HostEnableSensor, HostSetSensorPeriod), HostInit, HostSetOrientation,
//      HostSetupAccelerometer with a sample function that hands each sample to
//      SensorMsgSendAccelerometerEvent with the send function that carries it to the receiver;
//   5. as the receiver, sends EnableSensor and SetSensorPeriod through SensorMsgHandleMessage,
//      prints every AccelerometerEvent it receives, and, with --interactive, sends the requests
//      typed on standard input;
//   6. at the end sends DisableSensor, and the host sends Reattach and StopReceiver; with
//      --simulate, prints what the simulated service saw and uninstalls it.
#pragma once

#include "demo/demo_options.h"

namespace vsn::demo {

// Runs the demo; returns the process's exit status (0 done, 1 the run could not be made).
int RunDemo(const Options& options);

}  // namespace vsn::demo
