// A ReplaceAsker for the operations' tests: always the same answer, and the names it was asked
// about, in order.
#pragma once

#include "link/ops/Operations.h"

#include <string>
#include <vector>

namespace kestrix::test {

class Answers : public ReplaceAsker {
public:
    explicit Answers(bool replace)
        : replace_(replace) {}
    bool Replace(const std::vector<std::string>&, const std::string& name) override {
        asked.push_back(name);
        return replace_;
    }
    std::vector<std::string> asked;

private:
    bool replace_;
};

} // namespace kestrix::test
