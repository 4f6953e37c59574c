#pragma once
// A text of many lines kept as one UTF-8 text with the offset of each line:
// lines joined by a line feed, none after the last. Appending a line costs
// no allocation of its own; a line becomes a QString only where it is asked
// for.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstring>
#include <initializer_list>

namespace velisto {

class LineText {
public:
    LineText() = default;
    LineText(const QStringList &lines); // NOLINT: a list of lines is such a text
    LineText(std::initializer_list<QString> lines) : LineText(QStringList(lines)) {}

    qsizetype size() const { return starts_.size(); }
    bool isEmpty() const { return starts_.isEmpty(); }
    void clear()
    {
        text_.clear();
        starts_.clear();
    }

    // The UTF-8 text, lines joined by '\n' (no line feed after the last).
    const QByteArray &text() const { return text_; }
    // Line i's UTF-8 bytes without its line feed.
    QByteArrayView view(qsizetype i) const
    {
        const qsizetype begin = starts_.at(i);
        const qsizetype end = i + 1 < starts_.size() ? starts_.at(i + 1) - 1 : text_.size();
        return QByteArrayView(text_.constData() + begin, end - begin);
    }

    // Appends one line (it holds no line feed).
    void appendUtf8(QByteArrayView utf8)
    {
        char *out = grow(utf8.size());
        if (!utf8.isEmpty()) // an empty view may hold no pointer at all
            std::memcpy(out, utf8.data(), std::size_t(utf8.size()));
    }
    void append(const QString &line) { appendUtf8(line.toUtf8()); }
    LineText &operator<<(const QString &line)
    {
        append(line);
        return *this;
    }
    // Appends a copy of line i of `from` (this text too), followed by `suffix`.
    void appendCopy(const LineText &from, qsizetype i, QByteArrayView suffix = {})
    {
        const qsizetype begin = from.starts_.at(i), length = from.view(i).size();
        char *out = grow(length + suffix.size());
        // Read after growing: the text may have moved (and `from` may be it).
        if (length > 0)
            std::memcpy(out, from.text_.constData() + begin, std::size_t(length));
        if (!suffix.isEmpty())
            std::memcpy(out + length, suffix.data(), std::size_t(suffix.size()));
    }
    void reserve(qsizetype lines, qsizetype bytes)
    {
        starts_.reserve(lines);
        text_.reserve(bytes);
    }

    QString at(qsizetype i) const { return QString::fromUtf8(view(i)); }
    QString operator[](qsizetype i) const { return at(i); }
    QString first() const { return at(0); }
    QString last() const { return at(size() - 1); }
    QStringList lines() const;
    QStringList mid(qsizetype pos, qsizetype length = -1) const;
    qsizetype indexOf(const QString &line) const;
    qsizetype lastIndexOf(const QString &line) const;
    bool contains(const QString &line) const { return indexOf(line) >= 0; }

    class const_iterator {
    public:
        using value_type = QString;
        using difference_type = qsizetype;
        const_iterator(const LineText *t, qsizetype i) : t_(t), i_(i) {}
        QString operator*() const { return t_->at(i_); }
        const_iterator &operator++()
        {
            ++i_;
            return *this;
        }
        bool operator==(const const_iterator &o) const { return i_ == o.i_; }
        bool operator!=(const const_iterator &o) const { return i_ != o.i_; }

    private:
        const LineText *t_;
        qsizetype i_;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    friend bool operator==(const LineText &a, const LineText &b)
    {
        return a.starts_ == b.starts_ && a.text_ == b.text_;
    }
    friend bool operator==(const LineText &a, const QStringList &b) { return a == LineText(b); }

private:
    // Opens a new line of n bytes at the end and returns where they go.
    char *grow(qsizetype n)
    {
        const qsizetype at = text_.size();
        const qsizetype feed = starts_.isEmpty() ? 0 : 1;
        text_.resize(at + feed + n);
        char *out = text_.data() + at;
        if (feed)
            *out++ = '\n';
        starts_.append(at + feed);
        return out;
    }

    QByteArray text_;
    QList<qsizetype> starts_;
};

} // namespace velisto
