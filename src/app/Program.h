// TProgram: program entry. Initialises the application, creates the main
// window and runs the message loop. UI thread.
#pragma once

class TProgram {
public:
    static int Run(int argc, char** argv);
};
