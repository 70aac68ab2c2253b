// The program: the Qt main window over the Kestravo core.
#include "ui/application.h"

int main(int argc, char** argv)
{
    return run_kestravo(argc, argv);
}
