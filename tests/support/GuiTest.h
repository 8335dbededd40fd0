#pragma once

#include <functional>

#include <wx/app.h>

// Runs the GoogleTest suites of a GUI test program after starting the
// toolkit with `app` as the application object (which it takes over).
int RunGuiTests(int argc, char** argv, wxApp* app);

// Starts the toolkit with `app` (taken over), with private settings and data
// folders and an active event loop, runs body and returns its result.
int RunWithToolkit(int argc, char** argv, wxApp* app, const std::function<int()>& body);

// Lets the event loop run for `ms` milliseconds: timers fire, paints and
// posted events are handled.
void PumpEvents(int ms);

// Pumps events until `done` holds or `timeoutMs` has passed; returns `done()`.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs);
