/*
 * Rethrows the stored exception to sort it by type; null is not allowed.
 */
#include "exporter/page_failure.h"

std::string exceptionText(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown exception";
  }
}
