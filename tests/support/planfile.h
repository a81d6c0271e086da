/*
 * Carries a fix plan between processes as one compact JSON object: the kind, the root and an array
 * that keeps the steps in order. Writer and reader must agree on the key names and on the enums'
 * numeric values, which are stored as plain integers. A field added to a step has to be handled on
 * both sides, or it is lost on the way.
 */
#pragma once

#include "commands/fixplan.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace orvanta::test {

// A fix plan as a file, so that a child process (tests/support/fixchild.cpp) can carry out
// the very plan a test made.
inline bool writePlan(const QString &file, const FixPlan &plan)
{
    // The byte fields go through Base64 because a JSON string holds text, while these arrays can
    // hold any byte.
    QJsonArray steps;
    for (const FixStep &s : plan.steps)
        steps.append(
            QJsonObject{{QStringLiteral("action"), int(s.action)},
                        {QStringLiteral("path"), s.path},
                        {QStringLiteral("target"), s.target},
                        {QStringLiteral("bytes"), QString::fromLatin1(s.bytes.toBase64())},
                        {QStringLiteral("before"), QString::fromLatin1(s.before.toBase64())}});
    const QJsonObject o{{QStringLiteral("kind"), int(plan.kind)},
                        {QStringLiteral("root"), plan.root},
                        {QStringLiteral("steps"), steps}};
    QFile f(file);
    const QByteArray bytes = QJsonDocument(o).toJson(QJsonDocument::Compact);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

inline FixPlan readPlan(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Text that does not parse becomes an empty object, and missing keys read as 0 or empty, so
    // the plan then has kind 0, no root and no steps.
    const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    FixPlan plan;
    plan.kind = FixKind(o.value(QStringLiteral("kind")).toInt());
    plan.root = o.value(QStringLiteral("root")).toString();
    for (const QJsonValue &v : o.value(QStringLiteral("steps")).toArray()) {
        const QJsonObject s = v.toObject();
        FixStep step;
        step.action = FixStep::Action(s.value(QStringLiteral("action")).toInt());
        step.path = s.value(QStringLiteral("path")).toString();
        step.target = s.value(QStringLiteral("target")).toString();
        step.bytes = QByteArray::fromBase64(s.value(QStringLiteral("bytes")).toString().toLatin1());
        step.before =
            QByteArray::fromBase64(s.value(QStringLiteral("before")).toString().toLatin1());
        plan.steps.push_back(step);
    }
    return plan;
}

} // namespace orvanta::test
