#pragma once

namespace orvanta {

class CommandLine
{
public:
    static int run(int argc, char *argv[]);
};

} // namespace orvanta
