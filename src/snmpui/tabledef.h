// A table definition of the settings file: which MIB table is walked, its index objects, columns,
// filters, the name(value) pairs set with created, changed and deleted rows, and the shown columns.
// Also the codec between a row's index cells and an OID instance, which every table engine uses to
// identify rows.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <vector>

// Index objects (in braces) and column objects of one column set.
struct CColumnSet
{
    QStringList m_indexObjects;
    QStringList m_columnObjects;
};

// Parallel lists of object names and values as written ("name(value)").
struct CNameValueList
{
    QStringList names;
    QStringList values;
    bool isEmpty() const { return names.isEmpty(); }
    int size() const { return int(names.size()); }
};

enum class ColumnAlign { Left, Right, Center };

struct CTableColumn
{
    QString header;
    ColumnAlign align = ColumnAlign::Left;
    int width = 75;
};

// How the engines differ when they turn cells into instances and back.
struct CIndexCodecFlags
{
    // An integer index cell is shown in display form (an enumeration as its label).
    bool formatIntegerIndex = true;
    // An index cell of a non-string type goes from display to wire form when an instance is built.
    bool convertIndexOnEncode = true;
};

class CTableDefinition
{
public:
    // Parses the definition of table `id` in `section`: `text` is the value of the key <id> (it is
    // consumed); the further sets and the I, P, D and B lists are read from the settings file, and
    // with readColumns also H, ALIGN and WIDTH. A syntax error shows string 15 (stop icon) and
    // leaves the definition unloaded with what was parsed so far. Returns IsLoaded().
    bool Load(const QString &section, int id, QString &text, bool readColumns);
    // Parses one column set (0 from <id>, n >= 1 from <id>Xn) from text; false on a syntax error.
    bool ParseColumnSet(int n, QString &text);
    // The name(value) list grammar; never an error.
    static CNameValueList ParsePairs(const QString &text);
    // The shown columns from the H, ALIGN and WIDTH values.
    static QList<CTableColumn> ParseColumns(const QString &headers, const QString &aligns,
                                            const QString &widths);
    // Encodes one fixed index value of set 0 (".5", ".3.97.98.99", ...).
    static QString EncodeFixedValue(const QString &object, const QString &value);

    bool IsLoaded() const { return m_loaded; }
    void Clear();

    // ---- Instance codec ---------------------------------------------------------------------

    // The instance of column set `set` for a row text: the set's index objects take cells from the
    // front of `rest` (which keeps what follows). Empty, with ok false, when a cell is empty or does
    // not convert. String cells are unescaped first (see EscapeCell).
    QString EncodeRowInstance(int set, QStringView &rest, const CIndexCodecFlags &flags,
                              bool *ok = nullptr) const;
    // The set-0 instance of a whole row text; empty when it has none.
    QString RowInstance(const QString &rowText, const CIndexCodecFlags &flags) const;
    // The index cells of set 0 decoded from an answered instance (starting with '.'), joined by TAB.
    QString DecodeInstance(QStringView instance, const CIndexCodecFlags &flags) const;
    // Index objects of set 0 that the dictionary defines (each yields one cell).
    int DefinedIndexCount() const;

    // Cells show TAB, CR, LF, NUL and '\' as \t, \r, \n, \0 and \\, so no byte splits a row.
    static QString EscapeCell(QStringView raw);
    // The same appended to out.
    static void AppendEscapedCell(QString &out, QStringView raw);
    static QString UnescapeCell(QStringView cell);
    // The next cell of a row text (up to a TAB, or all that is left); rest keeps what follows.
    static QStringView TakeCell(QStringView &rest);

    QString m_section;
    int m_id = -1;
    std::vector<CColumnSet> m_sets;
    QString m_fixedIndex;
    CNameValueList m_filters;
    CNameValueList m_create; // I
    CNameValueList m_post;   // P
    CNameValueList m_delete; // D
    CNameValueList m_before; // B
    QList<CTableColumn> m_columns;

private:
    bool m_loaded = false;
};
