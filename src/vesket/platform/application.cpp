/*
 * Provides the single application object and a built-in services object that writes messages to
 * standard error. HandleException rethrows the exception being handled to sort it by type, then
 * passes it to OnException or to the installed services. Passing nullptr to SetServices restores
 * the built-in ones.
 */
#include "vesket/platform/application.h"

#include <cstdio>

namespace vesket {

namespace {

class TConsoleServices : public TApplicationServices {
public:
  void CancelHint() override {}
  void ShowMessage(const std::string &message) override {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
  }
};

TConsoleServices &ConsoleServices() {
  // A function-local static is built on first use and keeps one address, which SetServices and
  // UsingBuiltInServices compare against.
  static TConsoleServices services;
  return services;
}

} // namespace

TApplication::TApplication() : FServices(&ConsoleServices()) {}

TApplication &Application() {
  static TApplication application;
  return application;
}

TApplicationServices *TApplication::SetServices(TApplicationServices *services) {
  TApplicationServices *previous = FServices;
  FServices = services ? services : &ConsoleServices();
  return previous;
}

bool TApplication::UsingBuiltInServices() const { return FServices == &ConsoleServices(); }

void TApplication::CancelHint() { FServices->CancelHint(); }

void TApplication::ShowException(const std::exception &E) { FServices->ShowMessage(E.what()); }

void TApplication::HandleException(TObject *Sender) {
  try {
    try {
      // Rethrows the exception being handled. Without an active exception, a bare throw calls
      // std::terminate, so callers must be inside a catch block.
      throw;
    } catch (const std::exception &e) {
      if (OnException)
        OnException(Sender, e);
      else
        ShowException(e);
    } catch (...) {
      // An exception that does not derive from std::exception has no message, so a fixed text is
      // shown.
      FServices->ShowMessage("An unexpected error occurred.");
    }
  } catch (const std::exception &e) {
    // A handler that fails itself: its message is shown instead.
    try {
      FServices->ShowMessage(e.what());
    } catch (...) {
    }
  } catch (...) {
  }
}

} // namespace vesket
