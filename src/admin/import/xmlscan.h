#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <vector>

namespace tarvik::admin {

// A lean pull reader for the large XML parts of a workbook (its sheets and shared strings),
// working on the UTF-8 bytes as they come out of the package instead of making a QString of
// every name, attribute and text. It checks what a damaged part breaks: tags closed in the order
// they were opened, attributes quoted, entities known, nothing after the document's end, no
// document cut short. Document type declarations (and so entities of the file's own) are
// refused. A part in another encoding than UTF-8 (its BOM or declaration says so) is converted
// to UTF-8 first. Element and attribute names are compared without their namespace prefix.
class XmlScanner {
public:
    // Gives up to `max` bytes of the part: the count, 0 at its end, -1 when it cannot be read.
    using Source = std::function<qint64(char *data, qint64 max)>;
    explicit XmlScanner(Source source);

    enum Token { StartElement, EndElement, Characters, EndOfDocument, Invalid };
    Token next();

    // The element's local name (StartElement, EndElement).
    QByteArrayView name() const { return m_name; }
    // <x/>: no EndElement follows this StartElement.
    bool isEmptyElement() const { return m_emptyElement; }
    // A start element's attribute by its local name, entities not decoded; empty when absent.
    QByteArrayView attribute(QByteArrayView localName) const;
    // A start element's attribute decoded (the rare one that holds an entity).
    QByteArray decodedAttribute(QByteArrayView localName);

    // Characters: the text, decoded, appended to `out` as UTF-8. False (and an error) for a bad entity.
    bool appendText(QByteArray &out);

    // After a StartElement: moves past its end.
    bool skipElement();
    // After a StartElement: its text, decoded, appended to `out` (an element inside it is an error).
    bool readElementText(QByteArray &out);

    bool hasError() const { return !m_error.isEmpty(); }
    QString errorString() const { return m_error; }
    // Where in the part the reading is (bytes from its start), for messages.
    qint64 offset() const { return m_dropped + m_pos; }

private:
    bool fill();
    // The offset from m_pos of `needle`, reading more as needed; -1 when the part ends first.
    qsizetype find(QByteArrayView needle, qsizetype from);
    bool ensure(qsizetype bytes);
    Token fail(const QString &message);
    Token startTag(qsizetype end);
    bool decode(QByteArrayView raw, QByteArray &out);
    void prepareEncoding();

    struct Attribute {
        QByteArrayView name, value;
    };

    Source m_source;
    QByteArray m_buf;
    qsizetype m_pos = 0;
    bool m_atEnd = false;
    bool m_started = false;
    QByteArray m_converted; // a part not in UTF-8, converted
    qint64 m_dropped = 0; // bytes already let go of the buffer

    QByteArrayView m_name;
    bool m_emptyElement = false;
    std::vector<Attribute> m_attributes;
    QByteArrayView m_text;
    bool m_cdata = false;

    struct Open {
        size_t hash;
        qsizetype length;
    };
    std::vector<Open> m_open;
    bool m_sawRoot = false;
    QString m_error;
};

} // namespace tarvik::admin
