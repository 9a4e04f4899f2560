// The value conventions of the model (texts, variants, numbers, object arguments), the interfaces of
// each kind, and the members every object and every collection shares.
#include "automation/model/AutomationModule.h"
#include "automation/model/Model.h"
#include "cam/CAMg.h"

#include "platform/Cp1252.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusVariant>

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace vemo::automation::model {

// Used both for interface names and for error names: for Kind::Chip the interface is
// QuorlexDesigner2.IChip, and a failure raised by such an object is QuorlexDesigner2.IChip.Error.
const QString kPrefix = QStringLiteral("QuorlexDesigner2.");
const QString kUnknownMethod = QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod");
const QString kTypeMismatch = QStringLiteral("QuorlexDesigner2.Error.TypeMismatch");

// The table is built once, on the first call. Contacts and MeshContacts share IContacts, so an
// interface name cannot be mapped back to a single kind. A new kind needs a row here, because a
// missing one yields an empty string and its error and interface names would then lack their last
// part.
const char* interfaceOf(Kind k)
{
    static const std::map<Kind, const char*> kNames = {
        {Kind::Application, "IApplication"},   {Kind::Workspace, "IWorkspace"},
        {Kind::Chips, "IChips"},               {Kind::Document, "IDocument"},
        {Kind::CamLibraries, "ICamLibraries"}, {Kind::Chip, "IChip"},
        {Kind::Enum, "IEnumVARIANT"},          {Kind::CamLibrary, "ICamLibrary"},
        {Kind::CamTypes, "ICamTypes"},         {Kind::CamType, "ICamType"},
        {Kind::Cams, "ICams"},                 {Kind::Cam, "ICam"},
        {Kind::IOCells, "IIOCells"},           {Kind::IOCell, "IIOCell"},
        {Kind::Parameters, "ICamParameters"},  {Kind::Parameter, "ICamParameter"},
        {Kind::Options, "ICamOptions"},        {Kind::Option, "ICamOption"},
        {Kind::Choices, "ICamOptionChoices"},  {Kind::Choice, "ICamOptionChoice"},
        {Kind::Contacts, "IContacts"},         {Kind::MeshContacts, "IContacts"},
        {Kind::Contact, "IContact"},           {Kind::WireMesh, "IWireMesh"}};
    const auto it = kNames.find(k);
    return it == kNames.end() ? "" : it->second;
}

// Its own interface, and for an IO cell the CAM interface it derives from; every object also has the
// release interface.
QStringList interfacesOf(Kind k)
{
    QStringList out{kPrefix + QLatin1String("Object"), kPrefix + QLatin1String(interfaceOf(k))};
    if (k == Kind::IOCell)
        out << kPrefix + QLatin1String("ICam");
    return out;
}

// ---- values

QString toText(const std::string& s)
{
    return vemo::fromCp1252(s);
}

std::string fromText(const QVariant& v)
{
    return vemo::toCp1252(v.toString());
}

// One QDBusVariant layer is ordinary wrapping, and a second layer inside it marks a by-reference
// argument. So 5 and variant(5) both give 5 with byReference false, while variant(variant(5))
// gives 5 with byReference true. At most two layers are removed.
QVariant unwrap(const QVariant& v, bool& byReference)
{
    byReference = false;
    QVariant value = v;
    if (value.userType() == qMetaTypeId<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
    if (value.userType() == qMetaTypeId<QDBusVariant>()) {
        byReference = true;
        value = qvariant_cast<QDBusVariant>(value).variant();
    }
    return value;
}

// An omitted argument travels as an array. One still in marshalled form is recognised by its type
// alone, whatever its elements; a list already decoded counts only when it is empty.
bool isOmitted(const QVariant& v)
{
    if (v.userType() == qMetaTypeId<QDBusArgument>()) {
        const QDBusArgument arg = qvariant_cast<QDBusArgument>(v);
        return arg.currentType() == QDBusArgument::ArrayType;
    }
    return v.userType() == QMetaType::QVariantList && v.toList().isEmpty();
}

// True becomes -1, not 1. Text must be a number as a whole once trimmed, with a point as decimal
// sign: " 2.5 " gives 2.5, but "2.5ns" fails. On failure out may already have been overwritten, so
// use it only after a true result.
bool toNumber(const QVariant& v, double& out)
{
    bool ok = false;
    switch (v.userType()) {
    case QMetaType::Bool:
        out = v.toBool() ? -1.0 : 0.0;
        return true;
    case QMetaType::QString:
        out = v.toString().trimmed().toDouble(&ok);
        return ok;
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UChar:
        out = v.toDouble(&ok);
        return ok;
    default:
        return false;
    }
}

namespace {

// The standard conversion to an integer of the range (doubles round halves to even); false when it
// has none or the number lies outside the range.
bool toInteger(const QVariant& v, qint64 lowest, qint64 highest, qint64& out)
{
    bool ok = false;
    qlonglong n = 0;
    switch (v.userType()) {
    case QMetaType::Bool:
        n = v.toBool() ? -1 : 0;
        ok = true;
        break;
    case QMetaType::Double: {
        const double d = v.toDouble();
        // The range is tested before the cast because casting a double that does not fit qlonglong
        // is undefined; NaN fails both comparisons. The half on each side admits values that may
        // still round into range. For a highest of 2147483647, 2147483647.5 passes here, rounds to
        // the even 2147483648 and is refused by the final check, while -2147483648.5 rounds to
        // -2147483648 and is accepted.
        ok = d >= double(lowest) - 0.5 && d <= double(highest) + 0.5;
        if (ok)
            n = qlonglong(std::nearbyint(d));
        break;
    }
    case QMetaType::QString:
        // Only whole-number text converts: "3" gives 3 but "3.0" fails, although toNumber accepts
        // both.
        n = v.toString().trimmed().toLongLong(&ok);
        break;
    case QMetaType::ULongLong:
        // Compared as unsigned first, since a value above the signed 64-bit maximum would turn
        // negative in the cast and could slip through the range check below.
        ok = v.toULongLong() <= quint64(highest);
        n = ok ? qlonglong(v.toULongLong()) : 0;
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UChar:
        n = v.toLongLong(&ok);
        break;
    default:
        break;
    }
    if (!ok || n < lowest || n > highest)
        return false;
    out = n;
    return true;
}

} // namespace

// Follows toInteger, so 2.5 gives 2, 3.5 gives 4 and true gives -1. On failure out keeps its old
// value.
bool toInt32(const QVariant& v, qint32& out)
{
    qint64 n = 0;
    if (!toInteger(v, INT32_MIN, INT32_MAX, n))
        return false;
    out = qint32(n);
    return true;
}

// The type is a D-Bus signature letter, one of i, u, d, b and s; any other is refused. The input
// must be unwrapped already, because a QDBusVariant matches none of the conversions.
bool toPropertyType(const QVariant& v, const QString& type, QVariant& out)
{
    if (type == QLatin1String("i") || type == QLatin1String("u")) {
        const bool count = type == QLatin1String("u");
        qint64 n = 0;
        if (!toInteger(v, count ? 0 : INT32_MIN, count ? qint64(UINT32_MAX) : INT32_MAX, n))
            return false;
        // The variant must hold exactly quint32 or qint32, since QtDBus derives the wire type from
        // the stored type. The range differs too: true, which converts to -1, is accepted for i
        // but refused for u.
        out = count ? QVariant(quint32(n)) : QVariant(qint32(n));
        return true;
    }
    double d = 0;
    if (type == QLatin1String("d")) {
        if (!toNumber(v, d))
            return false;
        out = d;
        return true;
    }
    const bool text = v.userType() == QMetaType::QString;
    // The words true and false are tried first, in either case; anything else must be a number,
    // and every nonzero one is true. So "TRUE", "0.5" and -1 give true, "0" gives false and "yes"
    // fails.
    if (type == QLatin1String("b")) {
        const QString t = text ? v.toString().trimmed() : QString();
        if (text && t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            out = true;
        else if (text && t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            out = false;
        else if (toNumber(v, d))
            out = d != 0;
        else
            return false;
        return true;
    }
    if (type != QLatin1String("s"))
        return false;
    // Text is passed on as it is, without trimming.
    if (text) {
        out = v;
        return true;
    }
    // A number as its text: a boolean as -1 or 0, a double with 15 significant digits.
    if (!toNumber(v, d))
        return false;
    // The toNumber call above mainly filters out types without a text form. Integers are formatted
    // from the variant and not from d, because a double holds only 53 bits and would alter large
    // 64-bit values. Fifteen digits hide binary noise: 0.30000000000000004 becomes 0.3.
    if (v.userType() == QMetaType::Double)
        out = QString::number(d, 'g', 15);
    else if (v.userType() == QMetaType::ULongLong)
        out = QString::number(v.toULongLong());
    else if (v.userType() == QMetaType::Bool)
        out = QString::number(qlonglong(d));
    else
        out = QString::number(v.toLongLong());
    return true;
}

// Wider than isOmitted: an empty text counts as absent too, and wrapped or by-reference arguments
// are opened before the test.
bool absent(const QVariant& arg)
{
    if (isOmitted(arg))
        return true;
    bool byRef = false;
    const QVariant v = unwrap(arg, byRef);
    return isOmitted(v) || (v.userType() == QMetaType::QString && v.toString().isEmpty());
}

// Accepts two forms: a bare object path, which leaves service empty, and a structure of service
// name and path. On a false result neither output has been touched.
bool objectArgument(const QVariant& v, QString& service, QString& path)
{
    if (v.userType() == qMetaTypeId<QDBusObjectPath>()) {
        service.clear();
        path = qvariant_cast<QDBusObjectPath>(v).path();
        return true;
    }
    if (v.userType() != qMetaTypeId<QDBusArgument>())
        return false;
    const QDBusArgument arg = qvariant_cast<QDBusArgument>(v);
    // The complete signature is compared, so a structure with other or additional fields is turned
    // away before anything is read from it.
    if (arg.currentType() != QDBusArgument::StructureType || arg.currentSignature() != QLatin1String("(so)"))
        return false;
    QDBusObjectPath p;
    arg.beginStructure();
    arg >> service >> p;
    arg.endStructure();
    path = p.path();
    return true;
}

namespace {
// Adds to digits instead of resetting it, so leadingNumber can total the digits on both sides of
// the decimal point. The cast is needed because isdigit is undefined for negative char values,
// which bytes above 127 can be.
size_t skipDigits(const std::string& text, size_t i, size_t& digits)
{
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
        ++i, ++digits;
    return i;
}
} // namespace

// Reads the number at the start of the text and ignores the rest, unlike toNumber: " 12.5ns" gives
// 12.5, ".5" gives 0.5, and "." or "abc" give 0. The extent is found by hand so that strtod sees
// plain decimals only; given the whole text it would also take hexadecimal, so "0x1A" gives 0 here
// and not 26.
double leadingNumber(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    const size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    size_t digits = 0;
    i = skipDigits(text, i, digits);
    if (i < text.size() && text[i] == '.')
        i = skipDigits(text, i + 1, digits);
    if (digits == 0)
        return 0.0;
    size_t end = i;
    // An exponent belongs to the number only if it has at least one digit; otherwise end stays
    // before the e. "2e3x" gives 2000 and "2e+" gives 2.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            ++j;
        size_t exponent = 0;
        j = skipDigits(text, j, exponent);
        if (exponent > 0)
            end = j;
    }
    return std::strtod(text.substr(start, end - start).c_str(), nullptr);
}

QString quotedName(const std::string& name)
{
    return QLatin1Char('"') + toText(name) + QLatin1Char('"');
}

// ---- the members every object shares

bool ModelObject::Get(Object& o, const QString& name, QVariant& out, Failure& f)
{
    // Application is answered here for every kind; the remaining names go to get, which the kinds
    // override.
    if (name == QLatin1String("Application"))
        return path(module.PathOf(Kind::Application), out);
    return get(o, name, out, f);
}

bool ModelObject::get(Object&, const QString& name, QVariant&, Failure& f)
{
    return unknownProperty(name, f);
}

// Refuses every name, known or not, as read-only. A kind with a writable property overrides this
// and passes its other names back here.
bool ModelObject::Put(Object&, const QString& name, const QVariant&, Failure& f)
{
    f = {QStringLiteral("org.freedesktop.DBus.Error.PropertyReadOnly"),
         QStringLiteral("No writable property %1").arg(name)};
    return false;
}

bool ModelObject::Call(Object&, const QString&, const QString& name, const QVariantList&, QVariantList&,
                       Failure& f)
{
    return unknownMethod(name, f);
}

// Returns false in all cases, so a caller can report and leave in one statement. The error name
// follows the object's own kind.
bool ModelObject::fail(Failure& f, const QString& text) const
{
    f = {kPrefix + QString::fromLatin1(interfaceOf(kind)) + QStringLiteral(".Error"), text};
    return false;
}

bool ModelObject::unknownProperty(const QString& name, Failure& f) const
{
    f = {kUnknownMethod, QStringLiteral("No property %1").arg(name)};
    return false;
}

bool ModelObject::unknownMethod(const QString& name, Failure& f) const
{
    f = {kUnknownMethod, QStringLiteral("No method %1 with these arguments").arg(name)};
    return false;
}

// px and py are written only when given comes out true. With emptyIsAbsent an empty text counts as
// not specified; without it, it reaches toNumber and ends as a type mismatch. The both-or-neither
// rule is tested first, so a malformed posX without a posY reports the missing partner, not the
// mismatch.
bool ModelObject::positions(const QVariant& x, const QVariant& y, bool emptyIsAbsent, bool& given, double& px,
                            double& py, Failure& f) const
{
    const auto missing = [emptyIsAbsent](const QVariant& v) {
        bool byRef = false;
        return emptyIsAbsent ? absent(v) : isOmitted(v) || isOmitted(unwrap(v, byRef));
    };
    given = !missing(x);
    if (given != !missing(y))
        return fail(f, QStringLiteral("Either both or neither of posX and posY must be specified."));
    bool byRef = false;
    if (given && !toNumber(unwrap(x, byRef), px)) {
        f = {kTypeMismatch, QStringLiteral("Type Mismatch: posX")};
        return false;
    }
    if (given && !toNumber(unwrap(y, byRef), py)) {
        f = {kTypeMismatch, QStringLiteral("Type Mismatch: posY")};
        return false;
    }
    return true;
}

// Always succeeds, which lets property code return it directly. Object results go through
// module.Hand here and are not stored as plain text.
bool ModelObject::path(const QString& p, QVariant& out)
{
    out = QVariant::fromValue(module.Hand(p));
    return true;
}

// ---- collections

bool AutoCollection::get(Object& o, const QString& name, QVariant& out, Failure& f)
{
    // Both properties ask members for the current list on each request, without names because
    // neither needs them.
    if (name == QLatin1String("Count") || name == QLatin1String("_NewEnum")) {
        std::vector<QString> paths;
        if (!members(o, paths, nullptr, f))
            return false;
        if (name == QLatin1String("Count")) {
            out = int(paths.size());
            return true;
        }
        return path(module.NewEnum(paths), out);
    }
    if (name == QLatin1String("Parent"))
        return path(parent(o), out);
    return unknownProperty(name, f);
}

// When names is given, it stays parallel to paths: entry i of both describes the same member.
// AutoCollection::Item depends on that.
void AutoCollection::recordMembers(const std::vector<CamRecord*>& records, std::vector<QString>& paths,
                                   std::vector<QString>* names)
{
    for (CamRecord* r : records) {
        paths.push_back(r->path);
        if (names)
            names->push_back(toText(r->cam->GetInstanceName()));
    }
}

QString AutoCollection::chipOrWorkspace(const Object& o)
{
    return o.c ? module.ChipByName(o.c) : module.PathOf(Kind::Workspace);
}

bool AutoCollection::Call(Object& o, const QString& p, const QString& name, const QVariantList& args,
                          QVariantList& out, Failure& f)
{
    // Item with exactly one argument is the only method here; another argument count is reported
    // as an unknown method.
    if (name != QLatin1String("Item") || args.size() != 1)
        return ModelObject::Call(o, p, name, args, out, f);
    std::vector<QString> paths, names;
    if (!members(o, paths, &names, f))
        return false;
    QVariant v;
    if (!Item(paths, names, args[0], notFoundText(o), v, f))
        return false;
    out << v;
    return true;
}

bool AutoCollection::Item(const std::vector<QString>& paths, const std::vector<QString>& names,
                          const QVariant& arg, const QString& notFoundText, QVariant& out, Failure& f)
{
    bool byRef = false;
    const QVariant v = unwrap(arg, byRef);
    // Text passed by value is looked up as a name; everything else, by-reference text included, is
    // converted to an index counted from 0. So "2" looks for a member called 2, while a
    // by-reference "2" selects the third member. The match is case-sensitive, and the first of
    // several equal names wins.
    if (!byRef && v.userType() == QMetaType::QString) {
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == v.toString())
                return path(paths[i], out);
        return fail(f, notFoundText + v.toString());
    }
    qint32 n = 0;
    if (!toInt32(v, n)) {
        f = {kTypeMismatch, QStringLiteral("Type Mismatch")};
        return false;
    }
    if (n < 0 || n >= qlonglong(paths.size()))
        return fail(f, QStringLiteral("The requested member of the collection does not exist."));
    return path(paths[size_t(n)], out);
}

} // namespace vemo::automation::model
