#pragma once

#include "fixplan.h"
#include "treefinder.h"

#include <QString>

#include <vector>

namespace orvanta {

class TreeListing;

// Empty folders: those holding nothing, or nothing but empty folders and the program's own
// hidden files. Only the outermost of them is listed; it goes to the trash whole.
namespace EmptyFolders {

struct Folder
{
    QString relative; // below the root, with "/"
    int inside = 0;   // the empty folders within it
};
// Never the root itself; in the tree's order.
std::vector<Folder> find(const TreeListing &listing);
// The plan that sends the given folders (all: empty) to the trash.
FixPlan plan(const QString &root, const std::vector<Folder> &folders,
             const std::vector<int> &chosen = {});

} // namespace EmptyFolders

class EmptyFolderFinder final : public TreeFinder
{
    Q_OBJECT

public:
    explicit EmptyFolderFinder(QObject *parent = nullptr);
    ~EmptyFolderFinder() override;
    // After finished(Done).
    const std::vector<EmptyFolders::Folder> &folders() const { return m_folders; }
    // Folders looked at, the root's among them.
    int looked() const { return m_looked; }

protected:
    FindOutcome look(const QString &root) override;

private:
    std::vector<EmptyFolders::Folder> m_folders;
    int m_looked = 0;
};

} // namespace orvanta
