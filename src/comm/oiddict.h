// The MIB object dictionary: section [Object-Id] of OID.INI beside the settings file, one key per
// object name. Two forms of definition share the file:
//   control form: OID access type[,fields][,labels]   e.g.  1.3.6.1.2.1.2.2.1.7.0 W 2,up(1),down(2)
//   poll form:    OID kind(G|N) rw(R|W) type[,size] rest
// Tokens are separated by any run of blanks, tabs and commas. An edit of the file takes effect at
// the next look-up; the file is parsed again only when its identity, size or time changed.
#pragma once

#include "comm/oidtypes.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <memory>

// One "label(value)" item of an enumeration list.
struct OidEnumItem
{
    QString label;
    QString value;
};

// Items of an enumeration text: a label runs to the next '(' or tab (blanks and commas in it belong
// to it), its value to the next blank, tab or ')'; items are separated by blanks, tabs, ')' and commas.
QList<OidEnumItem> ParseEnumerationList(QStringView text);
// The label of the first item whose value equals text exactly, or text itself.
QString EnumValueToLabel(const QList<OidEnumItem> &items, const QString &text);
// The value of the first item whose label equals text exactly, or text itself.
QString EnumLabelToValue(const QList<OidEnumItem> &items, const QString &text);

// A definition as the look-ups and the value conversions read it.
struct OidDefinition
{
    QString text;           // the definition as read (comment cut, trimmed)
    QString oid;            // empty: the object is not defined
    bool hasAccess = false; // a token follows the OID
    QString accessToken;
    bool accessValid = true; // first letter W, M, R or I (or no access token at all)
    bool hasType = false;    // a token follows the access token
    int type = OID_TEXT;     // leading number of the type token (an OidType); text without one
    int size = 0;
    int min = 0;
    int max = -1;
    QString enumeration;  // text after the type token and its separators
    bool hasList = false; // the enumeration list of the value conversions exists
    QList<OidEnumItem> list;

    // Poll form (read from the first 511 characters of the definition).
    QString pollOid;
    int pollKind = 1;      // 1 get, 0 get-next
    int pollReadWrite = 2; // 1 read-only, 2 read-write
    int pollType = 4;
    QString pollRest;
    bool pollHasList = false; // list after the comma that follows the type (type 4: the size)
    QList<OidEnumItem> pollList;
    bool pollHasPrefixList = false; // type 4 with a comma after the type
    QList<OidEnumItem> pollPrefixList;
    int pollPrefixParts = 0; // comma-separated parts of that list

    char access() const { return hasAccess && accessValid ? accessToken.at(0).toLatin1() : 'W'; }
};

// Reads a definition text by the token rules above.
OidDefinition ParseOidDefinition(const QString &text);

// The definition of name, shown neither message. Shared; stays valid while the caller holds it.
std::shared_ptr<const OidDefinition> LookupOidDefinition(const QString &name);

// Forget every parsed definition (the next look-up reads the file again).
void ClearOidDictionaryCache();

// Checks the file as a look-up does; the number changes whenever the parsed definitions were
// forgotten, so a caller that kept definitions knows when to look them up again.
quint64 OidDictionaryVersion();

// Every look-up checks whether OID.INI changed. While a batch is alive (one answered row, one
// filled form) the file is checked at its first look-up only: the row is converted against one
// version of the dictionary, and a table of thousands of cells costs one check per row.
class OidLookupBatch
{
public:
    OidLookupBatch();
    ~OidLookupBatch();
    OidLookupBatch(const OidLookupBatch &) = delete;
    OidLookupBatch &operator=(const OidLookupBatch &) = delete;
};

// A walk converts thousands of rows over many turns of the event loop. While any walk is alive
// the file is checked at most once a second (the first look-up after none was alive checks it):
// an edit takes effect within a second, and at the next look-up once no walk is alive.
class OidLookupWalk
{
public:
    OidLookupWalk();
    ~OidLookupWalk();
    OidLookupWalk(const OidLookupWalk &) = delete;
    OidLookupWalk &operator=(const OidLookupWalk &) = delete;
};

// ---- Control form -------------------------------------------------------------------------------
// The not-defined message is "Object <name> not defined", the invalid-context message
// "Invalid context '<token>' for object <name>"; both are told as notices with the stop icon.

// The OID text; "" after the not-defined message for an undefined object.
QString GetObjectOid(const QString &name);
// 1 when the definition has an OID token, else 0; no message.
int IsObjectDefined(const QString &name);
// The type code (14 when the definition has none); 0 after a message for an undefined object or an
// invalid access letter. Out: size, range (max < min: none) and access letter, each when asked for.
int GetObjectType(const QString &name, int *size = nullptr, int *min = nullptr, int *max = nullptr,
                  char *access = nullptr);
// 'W', 'M', 'R' or 'I'; 'W' (silently) for an undefined object or no access token, and 'W' after the
// invalid-context message for any other letter.
char GetObjectAccess(const QString &name);
// The text after the type token (for sized and ranged types it still begins with the fields).
QString GetObjectEnumeration(const QString &name);

// ---- Poll form ----------------------------------------------------------------------------------

// The OID; "" after the not-defined message.
QString GetPollObjectOid(const QString &name);
// 1 when defined; otherwise the not-defined message and 0.
int CheckPollObjectDefined(const QString &name);
// 1 get (also for an undefined object), 0 get-next ("N").
int GetPollObjectKind(const QString &name);
// 1 for "R", else 2.
int GetPollObjectReadWrite(const QString &name);
// The poll type code, 4 when absent; 0 after the not-defined message.
int GetPollObjectType(const QString &name);
// The text after the type token and its separators.
QString GetPollObjectEnumText(const QString &name);
// Value text to its label, and back.
void PollEnumValueToLabel(const QString &name, QString &text);
void PollEnumLabelToValue(const QString &name, QString &text);
// Type 4 with a list: the text's first two characters, replaced by their label.
void PollOctetPrefixToLabel(const QString &name, QString &text);
