#pragma once

namespace orvanta {

// Lets pending window events run in the middle of a long command. Returns false when the
// command must stop at once (its window was closed).
class Yielder
{
public:
    virtual ~Yielder() = default;
    virtual bool yield() = 0;
};

} // namespace orvanta
