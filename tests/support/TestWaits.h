#ifndef TESTWAITS_H
#define TESTWAITS_H

// How long a test waits for something that must happen. A test waits on the
// event itself (a signal, a request, a line), never for a guessed time, so
// this bound only ends a test that hangs: a slow run (two cores, the
// sanitizers, another build beside it) stays far inside it.
namespace TestWaits {

constexpr int EventMs = 30000;

} // namespace TestWaits

#endif // TESTWAITS_H
