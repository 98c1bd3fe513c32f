#pragma once
// TApplication: the application object. It cancels hints and is the default
// exception handling of the program: an exception that a host catches at its
// event boundary (paint, mouse) is handed to HandleException, which calls
// OnException when assigned and otherwise shows the exception's message once,
// through the installed application services (a message box in a windowed Qt
// program, standard error elsewhere).

#include "vesket/platform/object.h"

#include <exception>
#include <functional>
#include <string>

namespace vesket {

// What the application needs from the window system.
class TApplicationServices {
public:
  virtual ~TApplicationServices() = default;
  // Hides a hint window that is showing; a new hint may appear after the usual pause.
  virtual void CancelHint() = 0;
  // Shows a message to the user (an error's text).
  virtual void ShowMessage(const std::string &message) = 0;
};

using TExceptionEvent = std::function<void(TObject *Sender, const std::exception &E)>;

class TApplication : public TObject {
public:
  TApplication();

  void CancelHint();

  // Call from inside a catch block: reports the exception being handled. Never throws.
  void HandleException(TObject *Sender);
  // Shows E's message (what()) through the services.
  void ShowException(const std::exception &E);

  // Replaces the services (nullptr: the built-in ones, which cancel nothing and
  // write messages to standard error); returns the previous ones. The services
  // must outlive their installation.
  TApplicationServices *SetServices(TApplicationServices *services);
  TApplicationServices &Services() const { return *FServices; }
  // True while the built-in services are in place.
  bool UsingBuiltInServices() const;

  // Handles reported exceptions instead of showing them.
  TExceptionEvent OnException;

private:
  TApplicationServices *FServices;
};

// The program's application object.
TApplication &Application();

} // namespace vesket
