#include "app/start_up.h"

#include <QApplication>
#include <QIcon>
#include <QLocale>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/command_line/command_line.h"
#include "app/window/main_window.h"
#include "app/window/parse_command.h"
#include "app/window/qt_translations.h"
#include "app/window/window_icon.h"
#include "platform/automation/object_services.h"
#include "platform/expression/object.h"
#include "platform/http/network_wait.h"
#include "platform/http/request.h"
#include "platform/window/display.h"
#include "platform/window/platform_start_guard.h"
#include "platform/window/window_loss.h"
#include "platform/window/window_network_wait.h"

namespace zelvora {

void on_main_window_created() {}

int run_zelvora(int argc, char** argv) {
  // Any argument makes it a command-line run, which needs no display.
  if (argc > 1) return run_command_line(argc, argv);
  const std::string problem = display_problem();
  if (!problem.empty()) {
    std::fprintf(stderr, "zelvora: %s\n", problem.c_str());
    return 1;
  }
  // The toolkit starts on the platforms chosen for this session; should it
  // fail to, up to the window being shown, the guard refuses in one line.
  std::string platforms = window_platforms();
  PlatformStartGuard guard("zelvora: ", platforms);
  std::string platform_option = "-platform";
  std::vector<char*> toolkit_argv = {argv[0], platform_option.data(),
                                     platforms.data(), nullptr};
  int toolkit_argc = 3;
  QApplication application(toolkit_argc, toolkit_argv.data());
  // The icon built into the program, in every size, for the window too.
  application.setWindowIcon(window_icon());
  // The toolkit's own texts (the edit boxes' context menus) in the user's
  // language, where the system has them.
  const std::unique_ptr<QTranslator> translator = qt_translator(QLocale());
  if (translator) application.installTranslator(translator.get());
  OleInitialize();
  // The automation classes that the parse command creates by name.
  register_http_request_class();
  register_expression_class();
  // While the parse command waits for the network the window stays
  // painted and closable; the user's input waits for the command's end.
  WindowNetworkWaiter waiter;
  install_network_waiter(&waiter);
  MainWindow window(on_parse_clicked);
  window.show();
  guard.release();
  // A window destroyed by another client, or lost with the display, ends
  // the program as a close does.
  WindowLossWatch loss_watch;
  on_main_window_created();
  // Closing the window, the only one, ends the loop with status 0.
  const int status = application.exec();
  install_network_waiter(nullptr);
  return status;
}

}  // namespace zelvora
