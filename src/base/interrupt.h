// A stop asked for from outside: Ctrl-C (SIGINT), or a service manager's
// or batch engine's SIGTERM (on Windows also Ctrl-Break and the console
// closing). The handlers only record it; the run looks at it between
// steps, so whatever file is being written is finished first.
#pragma once

namespace interrupt {

// The exit statuses of an interrupted run, by the shell's convention.
inline constexpr int kExitInterrupted = 130;  // SIGINT, Ctrl-C
inline constexpr int kExitTerminated = 143;   // SIGTERM, Ctrl-Break, console closed

// Installs the handlers; called once, before the run starts.
void installHandlers();

// Records a stop with the exit status it ends in. The first one counts.
// Safe to call from a signal handler and from any thread.
void request(int exitStatus);

// Whether a stop was asked for.
bool requested();

// The exit status of the stop asked for, or 0 when none was.
int exitStatus();

}  // namespace interrupt
