#pragma once
// The program's one error type: a failure that carries nothing but its text.
// Start-up errors and the feeder thread's failures are raised as it; the
// code that ends the run shows and logs the text.

#include <exception>
#include <string>

namespace tickora {

class Failure : public std::exception {
public:
    explicit Failure(std::string text) : text_(std::move(text)) {}
    const std::string& text() const noexcept { return text_; }
    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::string text_;
};

}  // namespace tickora
