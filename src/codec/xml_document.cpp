/*
 * Parses record text into a pugixml tree, treating each field as a direct child element of the
 * root named by its normalised key, and reads or writes that element's text before serialising the
 * tree back. XmlDocument keeps the UTF-8 buffer beside the tree, because in-place parsing leaves
 * the tree pointing into that buffer. The usual order of calls is one of the open functions, then
 * findKeyNode, then elementText or setElementText, then writeXmlDocument. KeyName and
 * normalizeXmlName apply the same naming rule, so a key names the same element whichever path
 * converts it.
 */
#include "xml_document.h"

#include "xml_record.h"

namespace telmir {

namespace xmlrecord {
namespace {

// No end-of-line conversion, so values keep their CR LF; a blank value stays blank.
constexpr unsigned ParseFlags = (pugi::parse_default & ~pugi::parse_eol) | pugi::parse_ws_pcdata_single;

// Every code unit up to 0x20 counts as blank, control characters included, not just spaces.
bool isBlank(QChar character) { return character.unicode() <= 0x20; }

QStringView trimBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

// No uppercase is accepted here, because callers lower A-Z first. Every unit from 0x80 up passes,
// so non-ASCII names are accepted unchecked.
bool isNameStart(char16_t unit) { return (unit >= 'a' && unit <= 'z') || unit == '_' || unit >= 0x80; }

bool isNameCharacter(char16_t unit)
{
    return isNameStart(unit) || (unit >= '0' && unit <= '9') || unit == '-' || unit == '.' || unit == ':';
}

// Collects each chunk that pugixml's save emits by appending it to the target array, which the
// caller owns.
struct Utf8Writer final : pugi::xml_writer {
    QByteArray& out;
    explicit Utf8Writer(QByteArray& target) : out(target) { }
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), qsizetype(size)); }
};

} // namespace

bool openXmlText(XmlDocument& document, QStringView text, bool createIfEmpty)
{
    const QStringView trimmed = trimBlanks(text);
    if (trimmed.isEmpty()) {
        if (!createIfEmpty)
            return false;
        // The tree is empty here, so the new "Request" element becomes the root; utf8 stays empty
        // because nothing was parsed.
        document.tree.append_child("Request");
        return true;
    }
    // The UTF-8 copy must be stored in the document before parsing, because the tree keeps
    // pointers into these bytes.
    document.utf8 = trimmed.toUtf8();
    const pugi::xml_parse_result result = document.tree.load_buffer_inplace(
        document.utf8.data(), size_t(document.utf8.size()), ParseFlags, pugi::encoding_utf8);
    // A successful parse is not enough: input that holds only comments or a declaration has no
    // root element and is refused.
    return result && document.root();
}

// The array is taken by value, so a caller that moves it in avoids a copy. Trimming works on
// bytes, and UTF-8 multibyte sequences use bytes from 0x80 up, so they are never trimmed.
bool openXmlUtf8(XmlDocument& document, QByteArray utf8)
{
    qsizetype begin = 0;
    qsizetype end = utf8.size();
    while (begin < end && static_cast<unsigned char>(utf8[begin]) <= 0x20)
        ++begin;
    while (end > begin && static_cast<unsigned char>(utf8[end - 1]) <= 0x20)
        --end;
    if (begin == end)
        return false;
    // Slicing happens only when there was something to trim, which keeps an untrimmed array as it
    // is.
    if (begin > 0 || end < utf8.size())
        utf8 = utf8.sliced(begin, end - begin);
    document.utf8 = std::move(utf8);
    const pugi::xml_parse_result result = document.tree.load_buffer_inplace(
        document.utf8.data(), size_t(document.utf8.size()), ParseFlags, pugi::encoding_utf8);
    return result && document.root();
}

bool openXmlBytes(XmlDocument& document, const QByteArray& bytes)
{
    // load_buffer copies the bytes, so here the input does not need to outlive the tree;
    // encoding_auto detects the encoding from a byte-order mark or declaration.
    const pugi::xml_parse_result result = document.tree.load_buffer(bytes.constData(), size_t(bytes.size()), ParseFlags,
                                                                    pugi::encoding_auto);
    return result && document.root();
}

// For example, "  Name " gives "name", while "1abc" and "a b" give empty, because a digit cannot
// start a name and a space is not a name character. Only A-Z are lowered, so non-ASCII capitals
// keep their case.
QByteArray normalizeXmlName(QStringView key)
{
    const QStringView trimmed = trimBlanks(key);
    if (trimmed.isEmpty())
        return QByteArray();
    QString lowered(trimmed.size(), Qt::Uninitialized);
    for (qsizetype index = 0; index < trimmed.size(); ++index) {
        char16_t unit = trimmed[index].unicode();
        if (unit >= 'A' && unit <= 'Z')
            unit = char16_t(unit + ('a' - 'A'));
        if (index == 0 ? !isNameStart(unit) : !isNameCharacter(unit))
            return QByteArray();
        lowered[index] = QChar(unit);
    }
    return lowered.toUtf8();
}

KeyName::KeyName(QStringView key)
{
    const QStringView trimmed = trimBlanks(key);
    if (trimmed.isEmpty())
        return;
    // Fewer than 64 units leaves room for the terminating NUL in small_.
    if (trimmed.size() < qsizetype(sizeof small_)) {
        qsizetype index = 0;
        for (; index < trimmed.size(); ++index) {
            char16_t unit = trimmed[index].unicode();
            if (unit >= 0x80)
                break; // not ASCII: the general way below
            if (unit >= 'A' && unit <= 'Z')
                unit = char16_t(unit + ('a' - 'A'));
            if (index == 0 ? !isNameStart(unit) : !isNameCharacter(unit))
                return;
            small_[index] = char(unit);
        }
        if (index == trimmed.size()) {
            small_[index] = '\0';
            // name_ points into this object's own small_ array, which is why a copy would point
            // into the wrong object.
            name_ = small_;
            return;
        }
    }
    large_ = normalizeXmlName(trimmed);
    if (!large_.isEmpty())
        name_ = large_.constData();
}

pugi::xml_node findKeyNode(XmlDocument& document, QStringView key, bool create)
{
    pugi::xml_node root = document.root();
    if (!root)
        return pugi::xml_node();
    const KeyName name(key);
    if (name.isEmpty())
        return pugi::xml_node();
    // Only the first child element with this name is found; later duplicates are never reached.
    pugi::xml_node element = root.child(name.name());
    // A missing element is appended after the root's existing children.
    if (!element && create)
        element = root.append_child(name.name());
    return element;
}

pugi::xml_node findKeyNode(const XmlDocument& document, QStringView key)
{
    const pugi::xml_node root = document.root();
    if (!root)
        return pugi::xml_node();
    const KeyName name(key);
    // This const overload never creates an element, so reads cannot change the document.
    return name.isEmpty() ? pugi::xml_node() : root.child(name.name());
}

bool holdsElements(pugi::xml_node element)
{
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element)
            return true;
    return false;
}

QString elementText(pugi::xml_node element)
{
    // The common case, one text node, needs no joining.
    const pugi::xml_node first = element.first_child();
    // An empty element reads as a null QString.
    if (!first)
        return QString();
    if (first.type() == pugi::node_pcdata && !first.next_sibling())
        return QString::fromUtf8(first.value());
    QByteArray joined;
    for (pugi::xml_node child = first; child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element)
            throw XmlError(std::string("the element <") + element.name() + "> holds elements, not text");
        // Comments and processing instructions are skipped. Text and CDATA children are joined in
        // order, so "a<![CDATA[b]]>c" reads as "abc". A child element anywhere throws, even after
        // text has been gathered.
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            joined.append(child.value());
    }
    return QString::fromUtf8(joined);
}

void setElementText(pugi::xml_node element, const QByteArray& utf8Value)
{
    // The check comes before removal, so a throwing call leaves the element untouched.
    if (holdsElements(element))
        throw XmlError(std::string("the element <") + element.name() + "> holds elements, not text");
    // All children are removed, comments and CDATA included. An empty value then leaves an element
    // with no children at all.
    while (element.first_child())
        element.remove_child(element.first_child());
    if (!utf8Value.isEmpty())
        element.append_child(pugi::node_pcdata).set_value(utf8Value.constData());
}

QByteArray writeXmlDocumentUtf8(const XmlDocument& document)
{
    QByteArray out;
    // The size of the parsed input plus 128 bytes is only a first guess at the output size; the
    // array grows if the guess is short.
    out.reserve(document.utf8.size() + 128);
    Utf8Writer writer(out);
    // format_raw writes no indentation or line breaks between elements.
    document.tree.save(writer, "", pugi::format_raw, pugi::encoding_utf8);
    return out;
}

QString writeXmlDocument(const XmlDocument& document) { return QString::fromUtf8(writeXmlDocumentUtf8(document)); }

} // namespace xmlrecord

} // namespace telmir
