// What the expression engine does with the parse pattern on one page: the
// page goes through the same steps as in the parse command (cut at the
// first zero byte, read as GBK), then the engine runs the pattern with the
// options the parse command's defaults give, and this prints its report,
// one "key value unit" line each.
//
//   bench_engine_report PAGE
#include <iostream>
#include <string>

#include "app/listing/playlist_pattern.h"
#include "bench/read_file.h"
#include "platform/codepage/codepage.h"
#include "platform/expression/engine.h"
#include "values/bytes.h"

namespace {

void print(const char* key, double value, const char* unit) {
  std::cout << key << ' ' << value << ' ' << unit << '\n';
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: bench_engine_report PAGE\n";
    return 2;
  }
  const auto read = zelvora::read_whole_file<zelvora::Bytes>(argv[1]);
  if (!read) {
    std::cerr << "cannot read " << argv[1] << "\n";
    return 1;
  }
  const zelvora::Bytes& body = *read;
  const std::u16string subject =
      zelvora::gbk_to_utf16(zelvora::bytes_to_text(body));
  zelvora::ExpressionOptions options;
  options.ignore_case = true;
  options.multiline = true;
  options.global = true;
  const auto expression = zelvora::Expression::compile(zelvora::playlist_pattern_utf16(), options);
  if (!expression) {
    std::cerr << "bench_engine_report: the pattern does not compile\n";
    return 1;
  }
  const zelvora::RunResult result = expression->run(subject);
  const zelvora::RunReport& report = result.report;
  print("run_ok", result.ok, "bool");
  print("matches", static_cast<double>(result.matches.size()), "count");
  print("left_fast_path", report.switched, "bool");
  print("matches_before_switch", report.matches_before_switch, "count");
  print("returns_to_backtracking", report.returns_to_backtracking, "count");
  print("backtracking_searches", report.backtracking_searches, "count");
  print("automaton_searches", report.automaton_searches, "count");
  print("backtracking_steps", static_cast<double>(report.backtracking_steps),
        "count");
  print("interpreter_retries", report.interpreter_retries, "count");
  print("long_attempts", report.long_attempts, "count");
  print("long_match_groups_on_backtracking",
        report.long_match_groups_on_backtracking, "count");
  print("backtracking_part", report.backtracking_seconds * 1000, "ms");
  print("automaton_part", report.automaton_seconds * 1000, "ms");
  return 0;
}
