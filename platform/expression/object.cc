#include "platform/expression/object.h"

#include <memory>
#include <string>
#include <vector>

#include "platform/automation/automation.h"
#include "platform/expression/engine.h"
#include "platform/expression/replace.h"

namespace zelvora {

namespace {

using Args = std::span<const AutomationValue>;

bool is_get(MemberKind kind) {
  return kind == MemberKind::kPropertyGet || kind == MemberKind::kMethod;
}

// Reads a 0-based index argument in [0, size); false when out of range.
bool index_argument(Args args, std::size_t size, std::size_t& index) {
  if (args.size() != 1) return false;
  bool ok = false;
  double value = args[0].to_real(&ok);
  // Written so that NaN fails too.
  if (!ok || !(value >= 0 && value < static_cast<double>(size))) return false;
  index = static_cast<std::size_t>(value);
  return true;
}

// One run's result, shared by the collection and its matches. The subject
// shares the buffer of the caller's argument.
struct RunData {
  SharedString subject;
  RunResult result;  // its matches point into its own store
  const std::vector<ExpressionMatch>& matches() const { return result.matches; }

  // The text of `span`, which took part, sharing the subject's buffer.
  SharedString text(const MatchSpan& span) const {
    return subject.part(span.start, span.length);
  }
};

// The groups of one match. It lives inside its MatchObject and is handed
// out through a reference that keeps that match alive, so reading the
// groups of a match allocates nothing.
class SubMatchesObject : public AutomationDispatch {
 public:
  SubMatchesObject(const RunData& run, const ExpressionMatch& match)
      : run_(run), match_(&match) {}

  void set_match(const ExpressionMatch& match) { match_ = &match; }

  enum Member { kItem, kCount };
  const MemberTable* members() const override {
    static const MemberTable table{"Item", "Count"};
    return &table;
  }

  AutomationStatus invoke_member(int id, MemberKind kind, Args args,
                                 AutomationValue& result) override {
    if (!is_get(kind)) return AutomationStatus::kUnknownMember;
    if (id == kItem) {
      std::size_t i;
      if (!index_argument(args, match_->groups.size(), i)) {
        return AutomationStatus::kBadArguments;
      }
      const MatchSpan& g = match_->groups[i];
      result = g.took_part() ? run_.text(g) : SharedString();
      return AutomationStatus::kOk;
    }
    if (!args.empty()) return AutomationStatus::kUnknownMember;
    result = static_cast<std::int32_t>(match_->groups.size());
    return AutomationStatus::kOk;
  }

 private:
  const RunData& run_;
  const ExpressionMatch* match_;
};

class MatchObject : public AutomationDispatch,
                    public std::enable_shared_from_this<MatchObject> {
 public:
  MatchObject(std::shared_ptr<const RunData> run, std::size_t match)
      : run_(std::move(run)),
        match_(&run_->matches()[match]),
        sub_matches_(*run_, *match_) {}

  // Makes this object match `match` of the same run; only while nothing
  // else holds it, since nothing may see a match change.
  void set_match(std::size_t match) {
    match_ = &run_->matches()[match];
    sub_matches_.set_match(*match_);
  }

  enum Member { kSubMatchIndex, kSubMatches, kValue, kFirstIndex, kLength };
  const MemberTable* members() const override {
    static const MemberTable table{"SubMatchIndex", "SubMatches", "Value",
                                   "FirstIndex", "Length"};
    return &table;
  }

  AutomationStatus invoke_member(int id, MemberKind kind, Args args,
                                 AutomationValue& result) override {
    const ExpressionMatch& m = *match_;
    if (!is_get(kind)) return AutomationStatus::kUnknownMember;
    if (id == kSubMatchIndex) {
      std::size_t i;
      if (!index_argument(args, m.groups.size(), i)) {
        return AutomationStatus::kBadArguments;
      }
      result = m.groups[i].start;
      return AutomationStatus::kOk;
    }
    if (!args.empty()) return AutomationStatus::kBadArguments;
    switch (id) {
      case kSubMatches:
        // Shares ownership of this match.
        result = AutomationValue::ObjectRef(shared_from_this(), &sub_matches_);
        break;
      case kValue:
        result = run_->text(m.whole);
        break;
      case kFirstIndex:
        result = m.whole.start;
        break;
      default:
        result = m.whole.length;
        break;
    }
    return AutomationStatus::kOk;
  }

 private:
  std::shared_ptr<const RunData> run_;
  const ExpressionMatch* match_;
  SubMatchesObject sub_matches_;
};

class MatchCollectionObject : public AutomationDispatch {
 public:
  explicit MatchCollectionObject(std::shared_ptr<const RunData> run)
      : run_(std::move(run)) {}

  enum Member { kCount, kItem };
  const MemberTable* members() const override {
    static const MemberTable table{"Count", "Item"};
    return &table;
  }

  AutomationStatus invoke_member(int id, MemberKind kind, Args args,
                                 AutomationValue& result) override {
    if (!is_get(kind)) return AutomationStatus::kUnknownMember;
    if (id == kCount) {
      if (!args.empty()) return AutomationStatus::kUnknownMember;
      result = static_cast<std::int32_t>(run_->matches().size());
      return AutomationStatus::kOk;
    }
    std::size_t i;
    if (!index_argument(args, run_->matches().size(), i)) {
      return AutomationStatus::kBadArguments;
    }
    result = AutomationValue::ObjectRef(match_object(i));
    return AutomationStatus::kOk;
  }

 private:
  // An object for match `i`. A caller that walks the matches lets go of
  // one before it asks for the next, so the object handed out last is
  // usually free again by then and is reused rather than another made.
  std::shared_ptr<MatchObject> match_object(std::size_t i) {
    // Like every automation object, this one is used only from the thread
    // that made it, so a count of one means no one else can see it change.
    if (last_ != nullptr && last_.use_count() == 1) {
      last_->set_match(i);
    } else {
      last_ = std::make_shared<MatchObject>(run_, i);
    }
    return last_;
  }

  std::shared_ptr<const RunData> run_;
  std::shared_ptr<MatchObject> last_;  // the match object handed out last
};

class ExpressionObject : public AutomationDispatch {
 public:
  explicit ExpressionObject(const RunSettings& settings)
      : settings_(settings) {}

  enum Member { kIgnoreCase, kMultiline, kGlobal, kPattern, kExecute, kReplace };
  const MemberTable* members() const override {
    static const MemberTable table{"IgnoreCase", "Multiline", "Global",
                                   "Pattern",    "Execute",   "Replace"};
    return &table;
  }

  AutomationStatus invoke_member(int id, MemberKind kind, Args args,
                                 AutomationValue& result) override {
    if (bool* flag = option(id)) {
      if (kind == MemberKind::kPropertyPut) {
        if (args.size() != 1) return AutomationStatus::kBadArguments;
        *flag = args[0].to_boolean();
        return AutomationStatus::kOk;
      }
      if (!args.empty()) return AutomationStatus::kBadArguments;
      result = *flag;
      return AutomationStatus::kOk;
    }
    if (id == kPattern) {
      if (kind == MemberKind::kPropertyPut) {
        if (args.size() != 1) return AutomationStatus::kBadArguments;
        pattern_ = args[0].to_string();
        return AutomationStatus::kOk;
      }
      result = pattern_;
      return AutomationStatus::kOk;
    }
    if (kind != MemberKind::kMethod) return AutomationStatus::kUnknownMember;
    return id == kExecute ? execute(args, result) : replace(args, result);
  }

 private:
  bool* option(int id) {
    switch (id) {
      case kIgnoreCase:
        return &options_.ignore_case;
      case kMultiline:
        return &options_.multiline;
      case kGlobal:
        return &options_.global;
      default:
        return nullptr;
    }
  }

  // Runs the pattern over args[0]; null when the pattern is rejected or the
  // run fails.
  std::shared_ptr<RunData> run(Args args) {
    auto expression = Expression::compile(pattern_, options_);
    if (!expression) return nullptr;
    auto data = std::make_shared<RunData>();
    data->subject = args[0].to_shared_string();
    data->result = expression->run(data->subject.view(), settings_);
    if (!data->result.ok) return nullptr;
    return data;
  }

  AutomationStatus execute(Args args, AutomationValue& result) {
    if (args.size() != 1) return AutomationStatus::kBadArguments;
    std::shared_ptr<RunData> data = run(args);
    if (!data) return AutomationStatus::kFailed;
    result = AutomationValue::ObjectRef(
        std::make_shared<MatchCollectionObject>(std::move(data)));
    return AutomationStatus::kOk;
  }

  AutomationStatus replace(Args args, AutomationValue& result) {
    if (args.size() != 2) return AutomationStatus::kBadArguments;
    std::shared_ptr<RunData> data = run(args.first(1));
    if (!data) return AutomationStatus::kFailed;
    result = replace_matches(data->subject.view(), data->matches(),
                             args[1].to_string());
    return AutomationStatus::kOk;
  }

  const RunSettings settings_;
  ExpressionOptions options_;
  std::u16string pattern_;
};

}  // namespace

void register_expression_class(const RunSettings& settings) {
  register_automation_class(kExpressionProgId, [settings] {
    return std::make_shared<ExpressionObject>(settings);
  });
}

}  // namespace zelvora
