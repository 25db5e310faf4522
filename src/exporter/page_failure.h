// What is told of an exception that escaped the work on one page: it fails
// that page alone, whatever thread the page was on.
#pragma once

#include <exception>
#include <string>

// The exception's own message, or "unknown exception" for one that is not
// a std::exception.
std::string exceptionText(std::exception_ptr failure);
