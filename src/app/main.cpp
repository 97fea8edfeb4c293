/*
 * Hands the command line to TProgram::Run and returns its exit code.
 */
#include "app/Program.h"

int main(int argc, char** argv)
{
    return TProgram::Run(argc, argv);
}
