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
//      shows every record it receives (viewer.h: the live view on a terminal, else a line per
//      record; the CSV) and, with --interactive, obeys the commands of its console;
//   6. at the end sends DisableSensor, and the host sends Reattach and StopReceiver; then the
//      summary, the plot, and with --simulate the simulator's balance before it is uninstalled.
//
// With --list it does none of that: it lists the accelerometers the sensor service offers
// (accelerometer_list.h), on the simulated service when it is the source.
#pragma once

#include "demo/host/demo_options.h"

namespace vsn::demo {

// Runs the demo; returns the process's exit status (0 done, 1 the run could not be made).
int RunDemo(const Options& options);

}  // namespace vsn::demo
