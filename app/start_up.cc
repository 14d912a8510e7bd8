#include "app/start_up.h"

#include <QApplication>

#include <cstdio>
#include <string>

#include "app/main_window.h"
#include "platform/display.h"
#include "platform/object_services.h"

namespace zelvora {

void on_main_window_created() {}

int run_zelvora(int argc, char** argv) {
  const std::string problem = display_problem();
  if (!problem.empty()) {
    std::fprintf(stderr, "zelvora: %s\n", problem.c_str());
    return 1;
  }
  QApplication application(argc, argv);
  OleInitialize();
  MainWindow window;
  window.show();
  on_main_window_created();
  // Closing the window, the only one, ends the loop with status 0.
  return application.exec();
}

}  // namespace zelvora
