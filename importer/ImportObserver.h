#pragma once

#include <string>

// What an import reports while it runs, and how it is stopped. The importer
// calls these from the thread it runs on; a GUI passes them on to its own
// thread.
class ImportObserver
{
public:
    virtual ~ImportObserver() = default;
    // `stage` names what is being done; `fraction` of the whole import is
    // done (0 .. 1, never decreasing).
    virtual void Progress(const std::string& stage, double fraction)
    {
        (void)stage;
        (void)fraction;
    }
    // Polled between blocks of work; true ends the import, leaving nothing.
    virtual bool Cancelled() { return false; }
};
