#include "cli/json_report.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace mirelo::cli {

namespace {

using Json = nlohmann::ordered_json;

// Never raises: text that is not UTF-8 has U+FFFD in place of each bad byte.
std::string Dump(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

bool IsUtf8(const std::string& text) {
  try {
    (void)Json(text).dump();
    return true;
  } catch (const Json::type_error&) {
    return false;
  }
}

// `text` under `key`; a text that is not UTF-8 shows with U+FFFD for each bad
// byte, and with `exact` its bytes follow under key + "_bytes".
void PutText(Json& line, const std::string& key, const std::string& text, bool exact) {
  if (IsUtf8(text)) {
    line[key] = text;
    return;
  }
  line[key] = Json::parse(Dump(Json(text))).get<std::string>();
  if (exact) line[key + "_bytes"] = std::vector<uint8_t>(text.begin(), text.end());
}

// Milliseconds to the microsecond.
double Milliseconds(double seconds) { return std::round(seconds * 1e6) / 1e3; }

}  // namespace

const char* StatusOf(const FileResult& result, bool dry_run) {
  if (!result.error.empty()) return "failed";
  if (result.skipped) return "skipped";
  return dry_run ? "planned" : "written";
}

std::string JsonFileLine(const FileResult& result, bool dry_run) {
  Json line;
  line["type"] = "file";
  PutText(line, "input", result.input, true);
  if (result.output.empty()) {
    line["output"] = nullptr;
  } else {
    PutText(line, "output", result.output, true);
  }
  line["status"] = StatusOf(result, dry_run);
  line["bytes"] = result.bytes;
  line["milliseconds"] = Milliseconds(result.seconds);
  if (result.error.empty()) {
    line["error"] = nullptr;
  } else {
    PutText(line, "error", result.error, false);
  }
  return Dump(line);
}

std::string JsonSummaryLine(const ReportSummary& summary) {
  Json line;
  line["type"] = "summary";
  line["files"] = summary.files;
  line["written"] = summary.written;
  line["skipped"] = summary.skipped;
  line["failed"] = summary.failed;
  line["planned"] = summary.planned;
  line["milliseconds"] = Milliseconds(summary.seconds);
  line["shard"] = std::to_string(summary.shard.index) + "/" + std::to_string(summary.shard.count);
  Json problems = Json::array();
  for (const std::string& problem : summary.problems) {
    Json text;
    PutText(text, "text", problem, false);
    problems.push_back(text["text"]);
  }
  line["problems"] = problems;
  line["exit_status"] = summary.exit_status;
  return Dump(line);
}

}  // namespace mirelo::cli
