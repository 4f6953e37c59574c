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
#include <algorithm>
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
    // Empties the text and keeps its room: a program built again fills the same memory.
    void clear()
    {
        text_.resize(0);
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

    class Appender;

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

// Appends many lines to a LineText with one test for room a line: while it
// is open the text holds spare bytes past its last line, so the LineText is
// read and written only through it until finish() (or its end) trims them.
// A line opened and not closed (an exception on the way) is dropped.
class LineText::Appender {
public:
    explicit Appender(LineText &t) : t_(t), end_(t.text_.size()), base_(nullptr), room_(0) {}
    ~Appender() { finish(); }
    Appender(const Appender &) = delete;
    Appender &operator=(const Appender &) = delete;

    qsizetype size() const { return t_.starts_.size(); }

    // Opens a new line of at most n bytes and returns where they go; close()
    // ends it where the bytes written end.
    char *open(qsizetype n)
    {
        const qsizetype need = end_ + 1 + n;
        if (need > room_) [[unlikely]]
            makeRoom(need);
        char *out = base_ + end_;
        const bool feed = !t_.starts_.isEmpty();
        *out = '\n';
        out += feed;
        open_ = out - base_;
        return out;
    }
    void close(const char *end)
    {
        t_.starts_.append(open_);
        end_ = end - base_;
    }

    void append(QByteArrayView utf8)
    {
        char *out = open(utf8.size());
        if (!utf8.isEmpty())
            std::memcpy(out, utf8.data(), std::size_t(utf8.size()));
        close(out + utf8.size());
    }
    // A copy of line i followed by `suffix`.
    void appendCopy(qsizetype i, QByteArrayView suffix = {})
    {
        const qsizetype begin = t_.starts_.at(i);
        const qsizetype length = (i + 1 < t_.starts_.size() ? t_.starts_.at(i + 1) - 1 : end_) - begin;
        char *out = open(length + suffix.size());
        // Read after opening: the text may have moved.
        std::memcpy(out, base_ + begin, std::size_t(length));
        if (!suffix.isEmpty())
            std::memcpy(out + length, suffix.data(), std::size_t(suffix.size()));
        close(out + length + suffix.size());
    }

    // Trims the spare bytes; the LineText is whole again.
    void finish()
    {
        if (base_) {
            t_.text_.resize(end_);
            base_ = nullptr;
            room_ = 0;
        }
    }

private:
    void makeRoom(qsizetype need)
    {
        QByteArray &text = t_.text_;
        // Whatever room the text already holds first, then doubling.
        qsizetype room = std::max<qsizetype>(text.capacity(), 1 << 16);
        while (room < need)
            room *= 2;
        text.resize(room);
        base_ = text.data();
        room_ = room;
    }

    LineText &t_;
    qsizetype end_;  // where the last closed line ends
    qsizetype open_ = 0;
    char *base_;
    qsizetype room_;
};

} // namespace velisto
