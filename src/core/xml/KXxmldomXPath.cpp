// Path queries: the small path language of SelectNodes and SelectSingleNode.
#include "core/xml/KXxmldom.h"

#include "core/xml/KXxmldomInternal.h"

using kxxmldom::SameXmlName;

namespace {

// Runs a small XPath-like language over the DOM tree. TXPathLite parses an expression into one
// TXPathMatch per level, holding an element name and the conditions written after it; Evaluate
// then applies the steps in order, each one working on the nodes the previous one found.
// SelectNodes and SelectSingleNode choose the starting context, parse and evaluate. Parsing
// reports no errors: a condition it cannot read is dropped, and an expression without steps raises
// only during evaluation. Names and attribute values are both compared through SameXmlName.
bool StartsWithXmlName(std::u16string_view s, std::u16string_view prefix) {
  return s.size() >= prefix.size() && SameXmlName(s.substr(0, prefix.size()), prefix);
}

}  // namespace

// ============================================================================
// Path queries
// ============================================================================

namespace {

// One condition of a step. Value matters for kinds 0 and 1 alone, Position for kind 5 alone, and
// Name for kinds 0 to 4.
struct TXPathPredicate {
  UnicodeString Name;
  UnicodeString Value;
  Byte Kind = 0;  // 0 =, 1 !=, 2 present, 3 absent, 4 attribute of the step, 5 position
  // Zero-based: [0] is the first candidate.
  Integer Position = 0;
};

struct TXPathMatch {
  UnicodeString ElementName;
  bool Descendant = false;
  bool CData = false;
  // Kept in written order, which matters because evaluation stops at the first failure and an
  // attribute condition ends the step.
  std::vector<TXPathPredicate> Predicates;
};

// A parsed path: one step per element level.
class TXPathLite {
public:
  explicit TXPathLite(const UnicodeString& expression) { ParseExpression(expression); }
  void Evaluate(TXMLNode* context, bool single, std::vector<IXMLNodePtr>& result) const;

private:
  void ParseExpression(const UnicodeString& expression);
  void ParseStep(const UnicodeString& text);
  std::vector<IXMLNodePtr> EvaluateStep(TXMLNode* node, size_t index, bool single) const;
  static bool Holds(const TXPathPredicate& predicate, TXMLNode* candidate);

  std::vector<TXPathMatch> steps_;
};

// Reads a value after its opening quote up to the next double quote that is
// not doubled (a doubled one stands for itself); pos ends after the close.
UnicodeString ReadQuotedValue(const UnicodeString& text, size_t& pos) {
  // With pos just after the opening quote, a""b" gives a"b. Without a closing quote the rest of
  // the text is the value and pos ends at the text's size.
  UnicodeString value;
  while (pos < text.size()) {
    const WideChar c = text[pos];
    if (c == u'"') {
      if (pos + 1 < text.size() && text[pos + 1] == u'"') {
        value.push_back(u'"');
        pos += 2;
        continue;
      }
      ++pos;
      return value;
    }
    value.push_back(c);
    ++pos;
  }
  return value;
}

bool ParseNonNegative(const UnicodeString& text, Integer& value) {
  // Nine digits at most keep the result at 999999999 or below, so the sum cannot overflow a 32-bit
  // Integer.
  if (text.empty() || text.size() > 9) return false;
  value = 0;
  for (WideChar c : text) {
    if (c < u'0' || c > u'9') return false;
    value = value * 10 + (c - u'0');
  }
  return true;
}

// Cuts the expression at slashes outside quotes. The leading slashes are skipped here, so the
// first step never carries one; a/b//c becomes the pieces a, /b and //c.
void TXPathLite::ParseExpression(const UnicodeString& expression) {
  const size_t n = expression.size();
  size_t pos = 0;
  if (n >= 2 && expression[0] == u'/' && expression[1] == u'/')
    pos = 2;
  else if (n >= 1 && expression[0] == u'/')
    pos = 1;
  size_t start = pos;
  while (pos < n) {
    const WideChar c = expression[pos];
    if (c == u'"' || c == u'\'') {
      // A quoted part runs to the next lone double quote, whatever opened it.
      ++pos;
      // Only the position matters here: skipping the value keeps a slash inside it from splitting
      // the step.
      ReadQuotedValue(expression, pos);
      continue;
    }
    if (c == u'/') {
      ParseStep(expression.substr(start, pos - start));
      // The next piece keeps its slashes, since ParseStep tells a child step from a descendant
      // step by them.
      start = pos;
      // Steps over the second slash of a pair, which would otherwise cut off an extra step.
      if (pos + 1 < n && expression[pos + 1] == u'/') ++pos;
    }
    ++pos;
  }
  if (start < n) ParseStep(expression.substr(start));
}

// Reads one piece, such as //item[@id="5"]@name: a descendant step named item, then a kind 0
// condition on id with value 5, then a kind 4 condition on name.
void TXPathLite::ParseStep(const UnicodeString& raw) {
  const UnicodeString text = Trim(raw);
  TXPathMatch step;
  size_t pos = 0;
  const size_t n = text.size();
  if (n >= 3 && text[0] == u'/' && text[1] == u'/') {
    step.Descendant = true;
    pos = 2;
  } else if (n >= 1 && text[0] == u'/') {
    pos = 1;
  }
  // The name ends at the first bracket or at sign, whichever comes first; with neither, the rest
  // of the text is the name.
  const size_t nameEnd = text.find_first_of(u"[@", pos);
  step.ElementName = text.substr(pos, nameEnd == UnicodeString::npos ? UnicodeString::npos : nameEnd - pos);
  pos = nameEnd == UnicodeString::npos ? n : nameEnd;
  while (pos < n) {
    const WideChar c = text[pos];
    if (c == u'[') {
      ++pos;
      if (pos >= n) break;
      const WideChar first = text[pos];
      TXPathPredicate predicate;
      bool keep = false;
      if (first == u'@') {
        const size_t nameStart = ++pos;
        while (pos < n && text[pos] != u'=' && text[pos] != u'!' && text[pos] != u']') ++pos;
        predicate.Name = text.substr(nameStart, pos - nameStart);
        if (pos >= n) {
          // No closing bracket: the condition is dropped.
        } else if (text[pos] == u']') {
          predicate.Kind = 2;
          keep = true;
          ++pos;
        } else {
          bool negate = false;
          if (text[pos] == u'!') {
            negate = true;
            ++pos;
          }
          if (pos < n && text[pos] == u'=') {
            ++pos;
            if (pos < n) ++pos;  // the opening quote, whatever character it is
            predicate.Value = ReadQuotedValue(text, pos);
            predicate.Kind = negate ? 1 : 0;
            keep = true;
          }
          while (pos < n && text[pos] != u']') ++pos;
          // Whatever stands between the closing quote and the bracket is ignored. A bracket inside
          // the value does no harm, as ReadQuotedValue has already passed it.
          if (pos < n) ++pos;
        }
      } else if (first == u'!') {
        const size_t nameStart = ++pos;
        while (pos < n && text[pos] != u']') ++pos;
        predicate.Name = text.substr(nameStart, pos - nameStart);
        predicate.Kind = 3;
        keep = true;
        if (pos < n) ++pos;
      } else {
        const size_t numberStart = pos;
        while (pos < n && text[pos] != u']') ++pos;
        // Other bracket contents, such as a bare name, add no condition, so the step matches as if
        // they were not written.
        if (first >= u'0' && first <= u'9' &&
            ParseNonNegative(text.substr(numberStart, pos - numberStart), predicate.Position)) {
          predicate.Kind = 5;
          keep = true;
        }
        if (pos < n) ++pos;
      }
      if (keep) step.Predicates.push_back(std::move(predicate));
    } else if (c == u'@') {
      // The name runs to the next at sign or the end of the step, so bracketed conditions must
      // come before it.
      const size_t nameStart = ++pos;
      while (pos < n && text[pos] != u'@') ++pos;
      TXPathPredicate predicate;
      predicate.Kind = 4;
      predicate.Name = text.substr(nameStart, pos - nameStart);
      step.Predicates.push_back(std::move(predicate));
    } else {
      ++pos;
    }
  }
  steps_.push_back(std::move(step));
}

bool ValueMatches(const UnicodeString& actual, const UnicodeString& wanted) {
  // A trailing star asks for a prefix: ab* matches abc. A lone star leaves an empty prefix and
  // matches nothing.
  if (!wanted.empty() && wanted.back() == u'*') {
    const std::u16string_view prefix(wanted.data(), wanted.size() - 1);
    return !prefix.empty() && StartsWithXmlName(actual, prefix);
  }
  return SameXmlName(actual, wanted);
}

bool TXPathLite::Holds(const TXPathPredicate& predicate, TXMLNode* candidate) {
  switch (predicate.Kind) {
    case 0: return ValueMatches(candidate->GetAttribute(predicate.Name), predicate.Value);
    case 1: return !ValueMatches(candidate->GetAttribute(predicate.Name), predicate.Value);
    // Presence means a non-empty value, so an attribute set to an empty string counts as absent.
    case 2: return !candidate->GetAttribute(predicate.Name).empty();
    case 3: return candidate->GetAttribute(predicate.Name).empty();
    // Kinds 4 and 5 need the candidate list, so EvaluateStep handles them before calling here.
    default: return true;
  }
}

void FindChildElements(TXMLNode* node, const UnicodeString& name, std::vector<IXMLNodePtr>& out) {
  for (const IXMLNodePtr& child : node->Children().Items()) {
    TXMLNode* object = child->GetNodeObject();
    if (object->GetNodeType() == ELEMENT_NODE && SameXmlName(object->NameRef(), name)) out.push_back(child);
  }
}

// Collects matching children first, then searches below the other children. With single set,
// matching children end the search at once, though all of them are returned.
std::vector<IXMLNodePtr> FindDescendants(TXMLNode* node, const UnicodeString& name, bool single) {
  std::vector<IXMLNodePtr> result;
  FindChildElements(node, name, result);
  if (single && !result.empty()) return result;
  for (const IXMLNodePtr& child : node->Children().Items()) {
    TXMLNode* object = child->GetNodeObject();
    // A match is not searched further, so an element of the same name nested inside it is not
    // reported.
    if (object->GetNodeType() == ELEMENT_NODE && SameXmlName(object->NameRef(), name)) continue;
    std::vector<IXMLNodePtr> below = FindDescendants(object, name, single);
    if (below.empty()) continue;
    if (single)
      result.push_back(below.front());
    else
      result.insert(result.end(), below.begin(), below.end());
  }
  return result;
}

std::vector<IXMLNodePtr> TXPathLite::EvaluateStep(TXMLNode* node, size_t index, bool single) const {
  // An empty expression has no step to test the context's children against.
  if (index >= steps_.size())
    throw EStringListError(Format(u"List index out of bounds (%d)", {static_cast<Integer>(index)}));
  const TXPathMatch& step = steps_[index];
  const bool any = step.ElementName == u"*";
  std::vector<IXMLNodePtr> candidates;
  if (step.Descendant)
    candidates = FindDescendants(node, step.ElementName, single);
  else if (index == 0)
    candidates.push_back(node);
  else if (any)
    candidates = node->Children().Items();
  else
    FindChildElements(node, step.ElementName, candidates);

  std::vector<IXMLNodePtr> result;
  for (size_t j = 0; j < candidates.size(); ++j) {
    TXMLNode* candidate = candidates[j]->GetNodeObject();
    // Needed for the first step, whose candidate has not been filtered by name yet.
    if (!any && !SameXmlName(candidate->NameRef(), step.ElementName)) continue;
    bool passed = true;
    for (const TXPathPredicate& predicate : step.Predicates) {
      if (predicate.Kind == 4) {
        // The step yields this candidate's attribute and ends here.
        std::vector<IXMLNodePtr> attribute;
        // Reached only once the conditions before it have passed. The return also leaves later
        // candidates untried, even when this one lacks the attribute.
        if (IXMLNode* found = candidate->Attributes().FindItem(predicate.Name)) attribute.push_back(found);
        return attribute;
      }
      if (predicate.Kind == 5)
        passed = j == static_cast<size_t>(predicate.Position);
      else
        passed = Holds(predicate, candidate);
      if (!passed) break;
    }
    if (passed) result.push_back(candidates[j]);
  }
  return result;
}

void TXPathLite::Evaluate(TXMLNode* context, bool single, std::vector<IXMLNodePtr>& result) const {
  std::vector<IXMLNodePtr> current = context->Children().Items();
  size_t index = 0;
  // The body runs once even with no steps, which is how EvaluateStep gets to raise for an empty
  // expression.
  do {
    const bool last = index + 1 >= steps_.size();
    std::vector<IXMLNodePtr> next;
    for (const IXMLNodePtr& node : current) {
      std::vector<IXMLNodePtr> found = EvaluateStep(node->GetNodeObject(), index, single);
      // Only the last step writes to the result; earlier steps fill the next round's nodes.
      std::vector<IXMLNodePtr>& target = last ? result : next;
      target.insert(target.end(), found.begin(), found.end());
    }
    current.swap(next);
    if (single && !result.empty()) break;
  } while (++index < steps_.size());
}

}  // namespace

IXMLNodeListPtr TXMLNode::SelectNodes(const UnicodeString& expression) {
  TXMLNode* context = this;
  if (!expression.empty() && expression[0] == u'/') {
    // A leading slash starts at the root element, so the first step tests the root's children.
    // Without an owner document the context stays this node.
    if (TXMLDocument* document = OwnerDocumentObject()) context = document->GetDocumentElement()->GetNodeObject();
  }
  TXPathLite path(expression);
  TXMLPtr<TXMLNodeList> list = new TXMLNodeList();
  path.Evaluate(context, false, list->MutableItems());
  return list;
}

IXMLNodePtr TXMLNode::SelectSingleNode(const UnicodeString& expression) {
  TXMLNode* context = this;
  if (!expression.empty() && expression[0] == u'/') {
    // Here a leading slash starts at the document, so the first step tests the root element
    // itself, one level higher than in SelectNodes.
    if (TXMLDocument* document = OwnerDocumentObject()) context = document;
  }
  TXPathLite path(expression);
  std::vector<IXMLNodePtr> result;
  path.Evaluate(context, true, result);
  // Evaluation may still collect several nodes in single mode; the first one is taken, or null
  // when there is none.
  return result.empty() ? nullptr : result.front();
}
