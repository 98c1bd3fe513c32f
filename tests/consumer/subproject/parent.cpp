// The parent project's own code: compiled with the parent's flags only. The
// unused variable would stop a build whose flags had -Wall -Werror leaked in.
#include <vesket/widgets/vesket_widget.h>

int main() {
  int unused = 0;
  return 0;
}
