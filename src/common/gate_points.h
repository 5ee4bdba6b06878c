// Places in the gates' code where a test may hold a thread, or learn that a thread is waiting, to
// check with a rendezvous what would otherwise take timing. In the library they are nothing; a
// test build that defines VSN_GATE_POINTS compiles the library's code once more and supplies
// vsn::gate::Reached.
#pragma once

namespace vsn::gate {

enum class Point {
    LineSawCallback,   // a line found a callback in the slot, before its pass
    LineEntered,       // a line's pass counted, before it reads the slot again
    LineTookCallback,  // a line took a callback from the slot, before it calls it
    PhaseChangeHeld,   // a replacement holds the phase change, before it looks at the other phase
    PhaseChangeWaits,  // a replacement waits for the phase change, or for the other phase to drain
    ReplaceWaits,      // a replacement waits for the lines of the phase it left
    DisableWaits,      // a disable waits for the sample function calls in progress
};

#ifdef VSN_GATE_POINTS
void Reached(Point point) noexcept;
#define VSN_GATE_POINT(point) ::vsn::gate::Reached(::vsn::gate::Point::point)
#else
#define VSN_GATE_POINT(point) static_cast<void>(0)
#endif

}  // namespace vsn::gate
