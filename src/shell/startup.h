// The main block: the units' initialisations, the 32 windows created once in
// their fixed order (with the start-up settings after the 23rd), the command-line
// script, then the message loop (gui) or the end of a headless run.
#pragma once

#include <functional>
#include <optional>
#include <span>

#include "platform/form.h"

namespace zk {

// One unit's initialisation; Run is null until that unit exists.
struct UnitInitialisation {
  const char* Unit;
  void (*Run)();
};
// In their fixed order: worksheet declarations, curve-style shape table, plotter
// logarithm tables, regression model reset, series store reset.
std::span<const UnitInitialisation> UnitInitialisations();
void InitialiseUnits();

// One of the 32 windows. Create builds the controller, runs its creation handler,
// sets its global and fills its hooks, and returns it; null until it exists.
struct WindowSlot {
  int Number;
  const char* ClassName;
  bool Visible;
  Form* (*Create)();
};
std::span<const WindowSlot> WindowCreationOrder();
constexpr int kWindowsBeforeStartUpSettings = 23;

// Creates every window that exists, in order: each gets its view (App().ViewFactory,
// none when headless) and is shown when it is marked visible. The start-up
// settings are made between the 23rd and the 24th.
void CreateProgramWindows();
// Frees the windows in reverse order and clears their globals and hooks.
void DestroyProgramWindows();

// ExePath, the help file (zkvor.hlp beside the executable) and ProgramDir.
void ApplyStartUpSettings();

// How a command-line script run ended.
enum class ScriptOutcome {
  Ended,        // ran to its end (or to @QUIT)
  Failed,       // a statement failed
  NotRead,      // the script file could not be read
  Unavailable,  // this build cannot run scripts
};
// The batch window registers the run of the command-line script (RunFile("COMM")).
using CommandLineScriptRunner = std::function<ScriptOutcome()>;
void SetCommandLineScriptRunner(CommandLineScriptRunner runner);
bool HasCommandLineScriptRunner();

// With at least one argument, runs the command-line script; nullopt without
// arguments. A script that cannot be read ends the program after its message.
std::optional<ScriptOutcome> RunCommandLineScript();

// Steps before the message loop: initialisations, windows, command-line script.
std::optional<ScriptOutcome> StartProgram();

// 0: no failure (script ran to its end or @QUIT); 1: a statement failed;
// 2: no script, or it could not be read or run.
int ExitStatusOf(const std::optional<ScriptOutcome>& outcome);

// A run without a display: start, run the script, end.
int RunHeadless();

// Every window freed, every hook cleared, every unit initialised again (tests).
void ResetProgramState();

}  // namespace zk
