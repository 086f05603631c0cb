/*
 * Checks and renders mustache-style templates against a tree of Node data. renderTemplate runs
 * three stages in order. The Checker walks the raw text with a stack of data contexts, mirroring
 * the renderer's name lookup and using list prototypes in place of items. It rejects bad tags,
 * unpaired sections, unknown names and missing partials, and writes a copy with every tag name in
 * lower case. The Parser turns that lower-cased text into a tree of Parts. The Renderer walks the
 * Parts with its own context stack, building one output line at a time, and can reach only the
 * partial texts the Checker collected.
 */
#include "data/report/templateengine.h"

#include <QHash>

#include <algorithm>

namespace tarvik::report {

// ------------------------------------------------------------------ Node

Node::Node() : m_kind(Object) {}

Node Node::text(const QString &value)
{
    Node n;
    n.m_kind = Text;
    n.m_text = value;
    return n;
}

Node Node::flag(bool value)
{
    Node n;
    n.m_kind = Flag;
    n.m_flag = value;
    return n;
}

Node Node::list(const Node &prototype)
{
    Node n;
    n.m_kind = List;
    // The prototype is copied once into a shared pointer, so every copy of this list Node shares
    // one prototype object.
    n.m_prototype = std::make_shared<Node>(prototype);
    return n;
}

Node Node::list(const Node &prototype, size_t count, std::function<Node(size_t)> item)
{
    // The items vector stays empty: itemCount() reports `count` and itemAt() calls `item`, so each
    // item exists only while it is being used.
    Node n = list(prototype);
    n.m_count = count;
    n.m_make = std::move(item);
    return n;
}

Node Node::lambda(std::function<QString(const QString &)> fn)
{
    Node n;
    n.m_kind = Lambda;
    n.m_lambda = std::move(fn);
    return n;
}

Node &Node::set(const QString &name, Node child)
{
    // Keys are lower case, so "Qty" and "qty" name the same child. Replacing a child keeps its
    // original position and its first spelling in `name`. The returned reference points into
    // m_children and is invalidated when a later set() adds a new child.
    const QString key = name.toLower();
    for (auto &c : m_children) {
        if (c.key == key) {
            c.node = std::move(child);
            return c.node;
        }
    }
    m_children.push_back(Child{key, name, std::move(child)});
    return m_children.back().node;
}

const Node *Node::child(const QString &name) const
{
    // Only objects have children; walk() relies on this null to stop at a text, flag, list or
    // lambda.
    if (m_kind != Object)
        return nullptr;
    const QString key = name.toLower();
    for (const auto &c : m_children)
        if (c.key == key)
            return &c.node;
    return nullptr;
}

const Node &Node::prototype() const
{
    // Nodes that are not lists return one shared empty Object, so callers never receive a null
    // reference.
    static const Node empty;
    return m_prototype ? *m_prototype : empty;
}

QString escapeHtml(const QString &text)
{
    QString out = text.toHtmlEscaped();
    // CR LF is collapsed first so each break yields a single <br/>, e.g. "a\r\nb" becomes
    // "a<br/>b". A lone CR is left as it is.
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    out.replace(QLatin1Char('\n'), QLatin1String("<br/>"));
    return out;
}

// ------------------------------------------------------------------ checking

namespace {

// The same limit bounds partial nesting in both the Checker and the Renderer. Self-referencing
// partials therefore end in a check error, and the renderer silently stops at this depth.
constexpr int kMaxPartialDepth = 8;

QString lowerKeepingLength(const QString &s)
{
    // Each character is lowered on its own, so the result never changes length, as whole-string
    // case mapping can for some characters.
    QString out = s;
    for (QChar &c : out)
        c = c.toLower();
    return out;
}

int lineAt(const QString &text, qsizetype pos)
{
    return int(QStringView(text).left(pos).count(QLatin1Char('\n'))) + 1;
}

QString sectionPath(const QStringList &path)
{
    // For example, {"rows", "items"} gives "{{#rows}}{{#items}} … {{/items}}{{/rows}}", closed in
    // reverse order.
    QString open, close;
    for (const QString &p : path)
        open += QStringLiteral("{{#%1}}").arg(p);
    for (auto it = path.crbegin(); it != path.crend(); ++it)
        close += QStringLiteral("{{/%1}}").arg(*it);
    return open + QStringLiteral(" … ") + close;
}

const Node *walk(const Node *from, const QStringList &parts)
{
    // Every dotted part must be an object child of the node before it; the walk fails at the first
    // part that is missing or has no children.
    const Node *n = from;
    for (const QString &p : parts) {
        n = n->child(p);
        if (!n)
            return nullptr;
    }
    return n;
}

// Where in the data a name would be known: the sections to write around it.
bool findName(const Node &node, const QStringList &parts, QStringList &path, int depth = 0)
{
    // Depth is capped so the hint search stays bounded in deeply nested data.
    if (depth > 6)
        return false;
    // A match only counts when the whole dotted path resolves from this one object.
    if (node.kind() == Node::Object && walk(&node, parts))
        return true;
    // A list is searched through its prototype, so names inside a list that is empty now are still
    // found.
    const Node *scope = node.kind() == Node::List ? &node.prototype() : &node;
    if (scope->kind() != Node::Object)
        return false;
    for (const auto &[key, name, child] : scope->children()) {
        if (child.kind() != Node::List && child.kind() != Node::Object)
            continue;
        // The search is depth-first and stops at the first match in child order. `path` holds
        // names as they were given, so the hint uses the data's own spelling; a branch that fails
        // is popped again.
        path << name;
        const Node &inner = child.kind() == Node::List ? child.prototype() : child;
        if (findName(inner, parts, path, depth + 1))
            return true;
        path.removeLast();
    }
    return false;
}

// Its context stack starts at the root and is shared by the recursive run() calls for partials. A
// partial's names therefore resolve against the sections that enclose its tag, as they do when
// rendering.
class Checker {
public:
    Checker(const Node &root, const PartialSource &partials) : m_root(root), m_partials(partials)
    {
        m_stack.push_back(&root);
    }

    // Checks one text (the template or a partial) and returns it with every tag name in lower case.
    std::optional<TemplateError> run(const QString &text, const QString &partialName, int depth, QString *normalized)
    {
        // Delimiters belong to one run(): each partial starts with "{{ }}", and a change made
        // inside a partial never reaches the text that includes it.
        QString open = QStringLiteral("{{");
        QString close = QStringLiteral("}}");
        QString out;
        out.reserve(text.size());
        struct Open {
            QString name;
            int line;
            // This is the stack size when the section opened, restored when it closes.
            size_t stackSize;
        };
        std::vector<Open> sections;
        // Every exit, whether a failure or the normal end, resets the stack to this size, so a
        // failed or finished partial leaves its caller's contexts as they were.
        const size_t baseStack = m_stack.size();
        auto fail = [&](int line, const QString &message) {
            m_stack.resize(baseStack);
            return TemplateError{message, line, partialName};
        };

        qsizetype pos = 0;
        while (pos < text.size()) {
            const qsizetype start = text.indexOf(open, pos);
            if (start < 0) {
                out += QStringView(text).mid(pos);
                break;
            }
            out += QStringView(text).mid(pos, start - pos);
            const int line = lineAt(text, start);
            qsizetype contentStart = start + open.size();
            const bool braces = open == QLatin1String("{{") && close == QLatin1String("}}");
            // A triple mustache is recognised only with the default delimiters; under changed
            // delimiters "{" is ordinary tag content.
            const bool triple = braces && contentStart < text.size() && text.at(contentStart) == QLatin1Char('{');
            const QString end = triple ? QStringLiteral("}}}") : close;
            if (triple)
                ++contentStart;
            const qsizetype endPos = text.indexOf(end, contentStart);
            if (endPos < 0)
                return fail(line, QStringLiteral("第 %1 行：标记 “%2” 没有结束（缺少 “%3”）。")
                                      .arg(line)
                                      .arg(QStringView(text).mid(start, 24).toString().simplified(), end));
            // The untrimmed content is kept so that the rewritten tag keeps its original spacing.
            const QString raw = text.mid(contentStart, endPos - contentStart);
            const QString contents = raw.trimmed();
            const QChar kind = contents.isEmpty() ? QChar() : contents.at(0);

            if (!triple && kind == QLatin1Char('=')) {
                // {{=<% %>=}}: new delimiters from here on.
                const QString inner = contents.mid(1, contents.size() - 2).trimmed();
                const QStringList parts = inner.split(QLatin1Char(' '), Qt::SkipEmptyParts);
                if (!contents.endsWith(QLatin1Char('=')) || contents.size() < 5 || parts.size() != 2)
                    return fail(line, QStringLiteral("第 %1 行：分隔符设置 “%2” 不正确，应写成 {{=<% %>=}} 的样子。")
                                          .arg(line)
                                          .arg(contents));
                // The delimiter tag is copied verbatim so the Parser meets the same change at the
                // same place.
                out += QStringView(text).mid(start, endPos + end.size() - start);
                open = parts.at(0);
                close = parts.at(1);
                pos = endPos + end.size();
                continue;
            }
            if (!triple && kind == QLatin1Char('!')) {
                // Comments are copied unchanged and never lowered or checked.
                out += QStringView(text).mid(start, endPos + end.size() - start);
                pos = endPos + end.size();
                continue;
            }
            // The opening delimiter, including the third "{" of a triple tag, is copied as written
            // and only the content is lowered. The Parser then sees names that match the
            // lower-case keys.
            out += QStringView(text).mid(start, contentStart - start);
            out += lowerKeepingLength(raw);
            out += end;
            pos = endPos + end.size();

            // A triple tag has no sigil. Everything else is a sigil only when it is the first
            // character after trimming.
            const bool prefixed = !triple && QStringLiteral("#^/>&").contains(kind);
            const QString name = (prefixed ? contents.mid(1) : contents).trimmed();
            const QString shown = name;
            if (name.isEmpty())
                return fail(line, QStringLiteral("第 %1 行：标记 “%2” 里没有写名称。").arg(line).arg(text.mid(start, endPos + end.size() - start)));

            if (!triple && kind == QLatin1Char('/')) {
                if (sections.empty())
                    return fail(line, QStringLiteral("第 %1 行：{{/%2}} 前面没有对应的 {{#%2}}。").arg(line).arg(shown));
                const Open &top = sections.back();
                // Section names are paired case-insensitively, matching the lower-casing of the
                // output.
                if (top.name.compare(name, Qt::CaseInsensitive) != 0)
                    return fail(line, QStringLiteral("第 %1 行：{{/%2}} 与第 %3 行的 {{#%4}} 不配对。")
                                          .arg(line)
                                          .arg(shown)
                                          .arg(top.line)
                                          .arg(top.name));
                // Closing a section drops any context it pushed.
                m_stack.resize(top.stackSize);
                sections.pop_back();
                continue;
            }
            if (!triple && kind == QLatin1Char('>')) {
                if (depth >= kMaxPartialDepth)
                    return fail(line, QStringLiteral("第 %1 行：子模板 “%2” 嵌套太深（子模板是否互相引用？）。").arg(line).arg(shown));
                // The source is asked for the name as written, while the result is stored under
                // its lower-case name.
                const std::optional<QString> partial = m_partials ? m_partials(name) : std::nullopt;
                if (!partial)
                    return fail(line, QStringLiteral("第 %1 行：找不到子模板 “%2”（Qr 文件夹中应有 %2.html）。").arg(line).arg(shown));
                QString normalizedPartial;
                if (auto e = run(*partial, name, depth + 1, &normalizedPartial)) {
                    m_stack.resize(baseStack);
                    // Only the run that called the failing partial directly adds the prefix,
                    // because deeper partials carry another name. Each error therefore names its
                    // partial exactly once.
                    if (e->partial == name)
                        e->message = QStringLiteral("子模板 “%1” ").arg(e->partial) + e->message;
                    return e;
                }
                // A partial used several times is checked at each use, and the last normalized
                // text is kept.
                m_usedPartials.insert(name.toLower(), normalizedPartial);
                continue;
            }

            // "." is never resolved. A "." section is still recorded so that its closing tag
            // pairs, but the stack is left unchanged.
            if (name == QLatin1String(".")) {
                if (kind == QLatin1Char('#') || kind == QLatin1Char('^'))
                    sections.push_back({name, line, m_stack.size()});
                continue;
            }
            const QStringList parts = name.split(QLatin1Char('.'));
            // Names are collected before they are resolved, so unknown names are counted too.
            if (m_names)
                for (const QString &part : parts)
                    m_names->insert(part.toLower());
            const Node *found = resolve(parts);
            if (!found)
                return fail(line, unknownName(line, shown, parts));

            // Only "#" on a list (through its prototype) or on an object opens a new context.
            // Inside a flag, text, lambda or inverted section, names resolve in the enclosing
            // scopes.
            const bool section = !triple && (kind == QLatin1Char('#') || kind == QLatin1Char('^'));
            if (section) {
                sections.push_back({name, line, m_stack.size()});
                if (kind == QLatin1Char('#')) {
                    if (found->kind() == Node::List)
                        m_stack.push_back(&found->prototype());
                    else if (found->kind() == Node::Object)
                        m_stack.push_back(found);
                }
                continue;
            }
            // Text and Flag nodes pass as plain values; lists, objects and lambdas must be used as
            // sections.
            if (found->kind() == Node::List)
                return fail(line, QStringLiteral("第 %1 行：“%2” 是一组数据，要写成 {{#%2}} … {{/%2}}，在中间写它的字段。")
                                      .arg(line)
                                      .arg(shown));
            if (found->kind() == Node::Object)
                return fail(line, QStringLiteral("第 %1 行：“%2” 不是单个值，请写出其中的字段，例如 {{%2.字段名}}。")
                                      .arg(line)
                                      .arg(shown));
            if (found->kind() == Node::Lambda)
                return fail(line, QStringLiteral("第 %1 行：“%2” 是函数，要写成 {{#%2}}数值{{/%2}}。").arg(line).arg(shown));
        }
        if (!sections.empty()) {
            const Open &top = sections.back();
            // The error points at the innermost section that is still open.
            return fail(top.line, QStringLiteral("第 %1 行的 {{#%2}} 没有对应的 {{/%2}}。").arg(top.line).arg(top.name));
        }
        m_stack.resize(baseStack);
        *normalized = out;
        return std::nullopt;
    }

private:
    // As the renderer looks names up: the innermost context that has the whole dotted path.
    const Node *resolve(const QStringList &parts) const
    {
        // The search runs from the innermost context outward. The whole path must resolve from one
        // context: with the stack [root, item], "a.b" is tried on item, then on root.
        for (auto it = m_stack.crbegin(); it != m_stack.crend(); ++it)
            if (const Node *n = walk(*it, parts))
                return n;
        return nullptr;
    }

    QString unknownName(int line, const QString &shown, const QStringList &parts) const
    {
        // One hint is added, in this order of preference: the sections that make the name known,
        // else a close spelling, else a pointer to the field list.
        QString msg = QStringLiteral("第 %1 行：“%2” 不是可用的字段或变量名。").arg(line).arg(shown);
        QStringList path;
        if (findName(m_root, parts, path) && !path.isEmpty()) {
            msg += QStringLiteral("它只能写在 %1 之间。").arg(sectionPath(path));
        } else if (const QString near = nearName(parts); !near.isEmpty()) {
            msg += QStringLiteral("是不是要写 “%1”？").arg(near);
        } else {
            msg += QStringLiteral("请在设计窗口的字段列表中查看可用的名称。");
        }
        return msg;
    }

    // A known name one or two letters away from a mistyped one.
    QString nearName(const QStringList &parts) const
    {
        std::vector<const Node *> scopes;
        QString prefix;
        // A single name is compared with the children of every open context. For a dotted name,
        // only the children of its resolved owner are compared, and the owner's path as written is
        // kept as a prefix.
        if (parts.size() == 1) {
            scopes = m_stack;
        } else {
            const Node *owner = resolve(parts.mid(0, parts.size() - 1));
            if (!owner || owner->kind() != Node::Object)
                return {};
            scopes.push_back(owner);
            prefix = parts.mid(0, parts.size() - 1).join(QLatin1Char('.')) + QLatin1Char('.');
        }
        const QString wanted = parts.last().toLower();
        QString best;
        // Starting at 3 admits distances of 1 or 2 only. The strict "<" keeps the first of equally
        // close names, searching from the root outward.
        int bestDistance = 3;
        for (const Node *scope : scopes) {
            for (const auto &c : scope->children()) {
                const int d = editDistance(wanted, c.key);
                if (d < bestDistance) {
                    bestDistance = d;
                    best = c.name;
                }
            }
        }
        // Distance times 3 may not exceed the name's length. "qty" (3) allows distance 1; a
        // 5-letter name allows 1 but not 2 (6 > 5); a 6-letter name allows 2.
        if (best.isEmpty() || bestDistance * 3 > wanted.size())
            return {};
        return prefix + best;
    }

    static int editDistance(const QString &a, const QString &b)
    {
        // Levenshtein distance kept in one row, with `diagonal` holding the previous row's value
        // at j-1. For example, "qyt" against "qty" gives 2.
        std::vector<int> row(size_t(b.size()) + 1);
        for (size_t j = 0; j < row.size(); ++j)
            row[j] = int(j);
        for (qsizetype i = 1; i <= a.size(); ++i) {
            int diagonal = row[0];
            row[0] = int(i);
            for (qsizetype j = 1; j <= b.size(); ++j) {
                const int up = row[size_t(j)];
                row[size_t(j)] = std::min({up + 1, row[size_t(j - 1)] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
                diagonal = up;
            }
        }
        return row.back();
    }

    const Node &m_root;
    const PartialSource &m_partials;
    std::vector<const Node *> m_stack;

public:
    // Partials met while checking, by lower-case name, with their names in lower case.
    QHash<QString, QString> m_usedPartials;
    QSet<QString> *m_names = nullptr; // every name met, when asked for
};

// ------------------------------------------------------------------ rendering

// A template read into parts: text, line breaks, values and sections with
// their contents. Names come in lower case from the checker.
struct Part {
    // Newline parts keep the exact break characters so output lines end as in the template; a
    // RawValue is written without escaping.
    enum Type { Text, Newline, Value, RawValue, Section, Inverted, Partial };
    Type type = Text;
    QString text;      // Text, Newline; the name of a Partial; a section's source (for lambdas)
    QStringList path;  // a dotted name; empty for "."
    std::vector<Part> children;
};

// The Parser reads text the Checker has already passed. It still reports structural errors as
// short English messages, and renderTemplate wraps those.
class Parser {
public:
    explicit Parser(const QString &text) : m_text(text) {}

    std::optional<QString> parse(std::vector<Part> &out) { return parseInto(out, QString(), nullptr); }

private:
    // Reads parts up to the end or to the closing tag of `section`.
    std::optional<QString> parseInto(std::vector<Part> &out, const QString &section, qsizetype *closeStart)
    {
        while (m_pos < m_text.size()) {
            const qsizetype start = m_text.indexOf(m_open, m_pos);
            // Literal text before the next tag, or up to the end of the text, is split into runs
            // and line breaks.
            addText(out, QStringView(m_text).mid(m_pos, (start < 0 ? m_text.size() : start) - m_pos));
            if (start < 0) {
                m_pos = m_text.size();
                break;
            }
            qsizetype contentStart = start + m_open.size();
            const bool braces = m_open == QLatin1String("{{") && m_close == QLatin1String("}}");
            const bool triple = braces && contentStart < m_text.size() && m_text.at(contentStart) == QLatin1Char('{');
            const QString end = triple ? QStringLiteral("}}}") : m_close;
            if (triple)
                ++contentStart;
            const qsizetype endPos = m_text.indexOf(end, contentStart);
            if (endPos < 0)
                return QStringLiteral("unclosed tag");
            const QString contents = m_text.mid(contentStart, endPos - contentStart).trimmed();
            const qsizetype tagEnd = endPos + end.size();
            m_pos = tagEnd;
            const QChar kind = contents.isEmpty() ? QChar() : contents.at(0);
            if (triple) {
                out.push_back(valuePart(Part::RawValue, contents));
                continue;
            }
            if (kind == QLatin1Char('!'))
                continue;
            // The delimiter change lives in the Parser, so it holds across section boundaries
            // until the next change, as in the Checker's linear pass.
            if (kind == QLatin1Char('=')) {
                const QStringList parts = contents.mid(1, contents.size() - 2).trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
                if (parts.size() != 2)
                    return QStringLiteral("bad delimiters");
                m_open = parts.at(0);
                m_close = parts.at(1);
                continue;
            }
            // A plain value uses the whole content; the other tags drop their sigil before
            // trimming.
            const QString name = contents.mid(QStringLiteral("#^/>&").contains(kind) ? 1 : 0).trimmed();
            if (kind == QLatin1Char('&')) {
                out.push_back(valuePart(Part::RawValue, name));
            } else if (kind == QLatin1Char('>')) {
                Part p;
                p.type = Part::Partial;
                // Lowered again so the name matches the keys in the Checker's m_usedPartials.
                p.text = name.toLower();
                out.push_back(std::move(p));
            } else if (kind == QLatin1Char('#') || kind == QLatin1Char('^')) {
                Part p = valuePart(kind == QLatin1Char('#') ? Part::Section : Part::Inverted, name);
                qsizetype close = 0;
                if (auto e = parseInto(p.children, name, &close))
                    return e;
                // This is the source between the end of the opening tag and the start of the
                // closing tag: "{{#f}}x{{/f}}" gives "x". Lambdas re-render it.
                p.text = m_text.mid(tagEnd, close - tagEnd);
                out.push_back(std::move(p));
            } else if (kind == QLatin1Char('/')) {
                // Exact comparison is enough, because the Checker has already lowered both names.
                if (name != section)
                    return QStringLiteral("unpaired {{/%1}}").arg(name);
                *closeStart = start;
                return std::nullopt;
            } else {
                out.push_back(valuePart(Part::Value, contents));
            }
        }
        // Reaching the end of the text inside a section is an error; at top level `section` is
        // empty.
        if (!section.isEmpty())
            return QStringLiteral("unclosed {{#%1}}").arg(section);
        return std::nullopt;
    }

    static Part valuePart(Part::Type type, const QString &name)
    {
        Part p;
        p.type = type;
        // An empty path means ".", which lookup() maps to the innermost context.
        if (name != QLatin1String("."))
            p.path = name.split(QLatin1Char('.'));
        return p;
    }

    // Text as runs and line breaks (CR LF, LF or CR), so lines can be judged whole.
    static void addText(std::vector<Part> &out, QStringView text)
    {
        qsizetype from = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (c != QLatin1Char('\n') && c != QLatin1Char('\r'))
                continue;
            if (i > from)
                out.push_back(Part{Part::Text, text.mid(from, i - from).toString(), {}, {}});
            // "a\r\nb\rc" becomes Text "a", Newline "\r\n", Text "b", Newline "\r", Text "c".
            const qsizetype len = c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n') ? 2 : 1;
            out.push_back(Part{Part::Newline, text.mid(i, len).toString(), {}, {}});
            i += len - 1;
            from = i + 1;
        }
        if (from < text.size())
            out.push_back(Part{Part::Text, text.mid(from).toString(), {}, {}});
    }

    // The text is held by reference, so it must outlive the Parser. Each caller passes a string
    // that stays alive during parse().
    const QString &m_text;
    qsizetype m_pos = 0;
    QString m_open = QStringLiteral("{{");
    QString m_close = QStringLiteral("}}");
};

// Output for the current line is collected in m_line and only moved to m_out when the line ends,
// so flushLine() can drop lines that hold only section tags.
class Renderer {
public:
    Renderer(const QHash<QString, QString> &partials, QString &out) : m_partialText(partials), m_out(out) {}

    std::optional<QString> render(const std::vector<Part> &parts, const Node &root)
    {
        m_stack.push_back(&root);
        walk(parts);
        // The last line has no break of its own and goes out without one.
        flushLine(nullptr);
        m_stack.pop_back();
        return m_error;
    }

private:
    // The innermost context that has the whole dotted path ("." is the innermost itself).
    const Node *lookup(const QStringList &path) const
    {
        // "." has an empty path and resolves to the innermost context.
        if (path.isEmpty())
            return m_stack.back();
        for (auto it = m_stack.crbegin(); it != m_stack.crend(); ++it)
            if (const Node *n = report::walk(*it, path))
                return n;
        return nullptr;
    }

    // A finished line goes out unless it held section tags and nothing but blanks.
    void flushLine(const QString *lineBreak)
    {
        bool blank = true;
        for (QChar c : std::as_const(m_line))
            if (c != QLatin1Char(' ') && c != QLatin1Char('\t'))
                blank = false;
        // "  {{#rows}}\n" leaves m_line as "  " with m_sectionTag set, so the blanks and the break
        // are both dropped. A line with text next to a section tag is kept.
        if (!(m_sectionTag && blank)) {
            m_out += m_line;
            if (lineBreak)
                m_out += *lineBreak;
        }
        m_line.resize(0);
        m_sectionTag = false;
    }

    void walk(const std::vector<Part> &parts)
    {
        for (const Part &p : parts) {
            if (m_error)
                return;
            switch (p.type) {
            case Part::Text:
                m_line += p.text;
                break;
            case Part::Newline:
                flushLine(&p.text);
                break;
            case Part::Value:
            case Part::RawValue:
                // A name that is missing or not a Text node prints nothing.
                if (const Node *n = lookup(p.path); n && n->kind() == Node::Text)
                    m_line += p.type == Part::Value ? escapeHtml(n->textValue()) : n->textValue();
                break;
            case Part::Section:
                section(p);
                break;
            case Part::Inverted: {
                const Node *n = lookup(p.path);
                // Missing names, false flags and lists with no items count as empty. Objects,
                // texts and lambdas never do.
                const bool empty = !n || (n->kind() == Node::Flag && !n->flagValue())
                    || (n->kind() == Node::List && n->itemCount() == 0);
                // An inverted section renders in the current scope and pushes no context.
                if (empty)
                    inScope(nullptr, p.children);
                break;
            }
            case Part::Partial:
                partial(p.text);
                break;
            }
        }
    }

    void inScope(const Node *scope, const std::vector<Part> &children)
    {
        // Marking at entry flags the line of the opening tag; marking again after the children
        // flags the line of the closing tag.
        m_sectionTag = true;
        if (scope)
            m_stack.push_back(scope);
        walk(children);
        if (scope)
            m_stack.pop_back();
        m_sectionTag = true;
    }

    void section(const Part &p)
    {
        const Node *n = lookup(p.path);
        if (!n)
            return;
        switch (n->kind()) {
        case Node::Flag:
            // A true flag is pushed as a context but has no children, so names inside it resolve
            // in the outer contexts.
            if (n->flagValue())
                inScope(n, p.children);
            break;
        case Node::List:
            if (n->isMadeOnVisit()) {
                for (size_t i = 0; i < n->itemCount() && !m_error; ++i) {
                    // Each generated item lives only for one pass through the loop; the stack
                    // points at it only during inScope().
                    const Node item = n->itemAt(i);
                    inScope(&item, p.children);
                }
            } else {
                // A list built whole is iterated in place, so its items are not copied.
                for (const Node &item : n->items())
                    inScope(&item, p.children);
            }
            break;
        case Node::Lambda: {
            // The section's own text rendered where it stands, handed to the function.
            Parser parser(p.text);
            std::vector<Part> parts;
            if (auto e = parser.parse(parts)) {
                m_error = e;
                return;
            }
            QString inner;
            // The nested renderer gets a copy of the context stack and of the parsed partials, and
            // writes into `inner` only. Its errors are passed up.
            Renderer nested(m_partialText, inner);
            nested.m_stack = m_stack;
            nested.m_partials = m_partials;
            nested.walk(parts);
            nested.flushLine(nullptr);
            if (nested.m_error)
                m_error = nested.m_error;
            // The function's result is HTML-escaped before it joins the line.
            m_line += escapeHtml(n->lambdaFunction()(inner));
            break;
        }
        case Node::Text:
        case Node::Object:
            inScope(n, p.children);
            break;
        }
    }

    void partial(const QString &name)
    {
        // Past the depth limit, the partial is skipped without an error.
        if (m_depth >= kMaxPartialDepth)
            return;
        auto cached = m_partials.find(name);
        // Each partial is parsed the first time it is used, and the parsed parts are reused after
        // that.
        if (cached == m_partials.end()) {
            const auto text = m_partialText.constFind(name);
            if (text == m_partialText.cend())
                return; // mustache prints nothing for a partial it does not have
            auto parts = std::make_shared<std::vector<Part>>();
            if (auto e = Parser(*text).parse(*parts)) {
                m_error = e;
                return;
            }
            cached = m_partials.insert(name, parts);
        }
        ++m_depth;
        // Inserting partials during the nested walk may rehash m_partials, so the walk reads
        // through its own shared pointer and not through `cached`.
        const std::shared_ptr<std::vector<Part>> parts = *cached; // kept while a partial renders itself
        walk(*parts);
        --m_depth;
    }

    const QHash<QString, QString> &m_partialText;
    QHash<QString, std::shared_ptr<std::vector<Part>>> m_partials;
    QString &m_out;
    QString m_line;
    bool m_sectionTag = false;
    std::vector<const Node *> m_stack;
    std::optional<QString> m_error;
    int m_depth = 0;
};

} // namespace

// Only the check runs; the lower-cased text is discarded.
std::optional<TemplateError> checkTemplate(const QString &text, const Node &root, const PartialSource &partials,
                                           QSet<QString> *names)
{
    Checker checker(root, partials);
    checker.m_names = names;
    QString normalized;
    return checker.run(text, QString(), 0, &normalized);
}

RenderResult renderTemplate(const QString &text, const Node &root, const PartialSource &partials)
{
    RenderResult result;
    Checker checker(root, partials);
    QString normalized;
    // Check errors keep their line and partial name, and no HTML is produced.
    if (auto e = checker.run(text, QString(), 0, &normalized)) {
        result.error = e;
        return result;
    }

    std::vector<Part> parts;
    std::optional<QString> e = Parser(normalized).parse(parts);
    if (!e) {
        // The Renderer can only reach the partials the Checker met, and it gets them in their
        // lower-cased form.
        Renderer renderer(checker.m_usedPartials, result.html);
        e = renderer.render(parts, root);
    }
    if (e) {
        result.html.clear();
        result.error = TemplateError{QStringLiteral("模板格式错误：%1").arg(*e), 0, {}};
    }
    return result;
}

} // namespace tarvik::report
