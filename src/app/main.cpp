#include "commands/commandline.h"

int main(int argc, char *argv[])
{
    return orvanta::CommandLine::run(argc, argv);
}
