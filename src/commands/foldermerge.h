#pragma once

#include "fixplan.h"
#include "treefinder.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace orvanta {

class TreeListing;

// Duplicate folders: sibling folders whose names differ only in letter case, in blanks or by
// an import's " (2)", as after imports from several browsers. They are merged into one: what
// the others hold moves into it (a folder it has none like moves whole), a name that is taken
// there gets " (2)", " (3)", ... as the import names a clash (nothing is ever replaced),
// folders that are one again merge in turn, and the emptied folders go to the trash with the
// program's own hidden files in them.
namespace FolderMerge {

struct Group
{
    QString parent;    // below the root, with "/"; empty for the root
    QStringList names; // the one kept first (a name without " (N)"), then the others in order
};
// The name without letter case, blanks and a trailing " (N)": siblings with the same one
// are the same folder.
QString key(const QString &name);
// The groups in the tree's order. Folders inside one that is merged away are merged with it,
// so their own groups are not listed.
std::vector<Group> find(const TreeListing &listing);
// The plan of the given groups (all: empty), from the folders as they are now.
FixPlan plan(const QString &root, const std::vector<Group> &groups,
             const std::vector<int> &chosen = {});

} // namespace FolderMerge

class FolderMergeFinder final : public TreeFinder
{
    Q_OBJECT

public:
    explicit FolderMergeFinder(QObject *parent = nullptr);
    ~FolderMergeFinder() override;
    // After finished(Done).
    const std::vector<FolderMerge::Group> &groups() const { return m_groups; }

protected:
    FindOutcome look(const QString &root) override;

private:
    std::vector<FolderMerge::Group> m_groups;
};

} // namespace orvanta
