#pragma once
// The print-file tree (trvMenu): one branch per loaded host user, under it the six groups
// (All Files, Dates, Job#, Program Name, Program Title, Report Title) and their values.
//
// Keys: a user node's key is the user, trailing blanks removed; every node below it is
// keyed by the user, the unit separator (code 31), a four-character code and the value,
// so a user named like another user plus a code ("AB" and "ABDATA") still gets a branch
// of its own. Keys live in memory only: they are never stored or sent. Every node's tag
// is its user.
//
// The tree finds a node by key through a hash and walks its nodes in the order they were
// added. Nodes that leave the tree by any road (removed here, taken away by other code,
// cleared) leave the hash with them.

#include <QByteArray>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringView>
#include <QTreeWidget>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QMouseEvent;
class QModelIndex;
class QTreeWidgetItem;

namespace browser {

inline constexpr QChar kKeySeparator = QChar(0x1F);

// The codes below a user node.
inline constexpr char kCodeAllFiles[] = "ALLA";
inline constexpr char kCodeDates[] = "DATA";
inline constexpr char kCodeDate[] = "DATE";
inline constexpr char kCodePrograms[] = "PNMA";
inline constexpr char kCodeProgram[] = "PNMB";
inline constexpr char kCodeProgramTitles[] = "PROA";
inline constexpr char kCodeProgramTitle[] = "PROG";
inline constexpr char kCodeReportTitles[] = "USEA";
inline constexpr char kCodeMissingTitle[] = "USEC";
inline constexpr char kCodeReportTitle[] = "USEW";
inline constexpr char kCodeJobs[] = "JOBA";
inline constexpr char kCodeJob[] = "JOB#";

// The text of the node of report files without a title.
inline constexpr char kMissingTitleText[] = "*(Missing Comment)";

// The key of a node below user `user`: user, separator, code, value.
QString NodeKey(const QString& user, const char* code, const QString& value = QString());

// The code and value of a key below user `user`; nothing for a user node's key or for a key
// that does not belong to that user.
struct NodeKeyParts {
    QString code;
    QString value;
};
std::optional<NodeKeyParts> SplitNodeKey(const QString& key, const QString& user);

// The record values the tree shows (all from the record's exact bytes).
// Trailing blanks removed (the user), blanks removed on both sides (program and titles).
QByteArrayView RightTrimmed(QByteArrayView field);
QByteArrayView Trimmed(QByteArrayView field);
// A report title counts as missing when nothing but blanks is left, or when what is left
// starts with NUL.
bool IsMissingTitle(QByteArrayView reportTitle);

class PrintFileTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit PrintFileTree(QWidget* parent = nullptr);
    ~PrintFileTree() override;

    // Picture 1 of every node and picture 2 of the selected one; nodes already made keep theirs.
    void SetNodePictures(const QPixmap& normal, const QPixmap& selected);

    // Adds a node under `parent`, or at the end of the top level for none. A parent added
    // with sorted children takes the new node after every child whose text does not sort
    // after its text (binary text order, as StrComp compares; no locale); any other parent
    // takes it last. A key already taken adds nothing and answers nullptr.
    QTreeWidgetItem* AddNode(QTreeWidgetItem* parent, const QString& key, const QString& text, const QString& tag,
                             bool sortedChildren);

    // AddNode for a caller that adds a sorted parent's children in their text order: the
    // node goes last without a compare.
    QTreeWidgetItem* AddNodeInOrder(QTreeWidgetItem* parent, const QString& key, const QString& text, const QString& tag);

    // A top-level node made apart from the tree: nodes are added under it (no view is told
    // of each), then AddBranch puts the whole branch at the end of the top level at once.
    // DropBranch throws away a branch that was not added.
    QTreeWidgetItem* NewBranch(const QString& key, const QString& text, const QString& tag, bool sortedChildren);
    void AddBranch(QTreeWidgetItem* branch);
    void DropBranch(QTreeWidgetItem* branch);

    // Room in the index for that many nodes more (a build knows about how many it adds).
    void ReserveNodes(qsizetype more);

    // A hint that the key is soon added or looked up: its place in the index is fetched
    // into the cache meanwhile.
    void PrefetchKey(QStringView key) const;

    QTreeWidgetItem* Node(const QString& key) const;
    bool NodeExists(const QString& key) const { return Node(key) != nullptr; }
    static QString KeyOf(const QTreeWidgetItem* node);
    static QString TagOf(const QTreeWidgetItem* node);
    static bool SortsChildren(const QTreeWidgetItem* node);
    int NodeCount() const { return static_cast<int>(indexed_); }
    // Every node, in the order added.
    std::vector<QTreeWidgetItem*> Nodes() const;

    // Removes the node and everything under it. When the selected node, or a node above it,
    // goes, the selection moves to the removed node's next sibling, else its previous one,
    // else its parent. False for no such key.
    bool RemoveNode(const QString& key);
    void RemoveAllNodes();

    QTreeWidgetItem* SelectedNode() const;
    // Makes the node the selected and current one.
    void SelectNode(QTreeWidgetItem* node);

    // The node at a point of the tree's area given in twips; none over empty space.
    QTreeWidgetItem* HitTest(float x, float y) const;

signals:
    // A mouse button released over the tree: Button 1 left, 2 right, 4 middle; Shift 1 for
    // Shift, 2 Ctrl, 4 Alt; x and y in twips.
    void MouseUp(int Button, int Shift, float x, float y);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QTreeWidgetItem* MakeNode(const QString& key, const QString& text, const QString& tag, bool sortedChildren);
    // Makes the node and indexes it; nullptr when the key is taken.
    QTreeWidgetItem* IndexNewNode(const QString& key, const QString& text, const QString& tag, bool sortedChildren);
    void Register(QTreeWidgetItem* node);
    // The index slot of the key, or the empty slot where it would go; the index is not empty.
    size_t FindSlot(QStringView key, size_t hash) const;
    // Room in the index for that many nodes.
    void IndexRoom(size_t nodes);
    void Unindex(QTreeWidgetItem* node);
    // Forgets the node and every node under it.
    void Forget(QTreeWidgetItem* node);
    void RowsLeaving(const QModelIndex& parent, int first, int last);
    void RowsLeft();
    void Cleared();

    // The index of the nodes by key, hashed once by a quick hash of its own (the general
    // string hash dominated a build's time): open addressing, linear probing, at most two
    // thirds full. Each slot keeps its key's hash beside the node, so a probe reads a node
    // only when the hashes agree.
    struct IndexSlot {
        size_t hash = 0;
        QTreeWidgetItem* node = nullptr;
    };
    std::vector<IndexSlot> index_;
    size_t indexed_ = 0;
    // The nodes in the order added; a node that left leaves a hole until the next compaction.
    std::vector<QTreeWidgetItem*> order_;
    size_t holes_ = 0;
    QIcon icon_;
    // The node that takes the selection once a selected node has gone.
    QTreeWidgetItem* heir_ = nullptr;
};

// ---- The tree's procedures --------------------------------------------------------------

// A node "clicked" by the tree's own procedures (the window's Process_NodeClick).
using NodeClick = std::function<void(QTreeWidgetItem* node)>;

// Adds the branch of every user of gPrintFiles that has no node yet, in the order the users
// first occur, while the tree is hidden and not painted; then shows the tree, shows the All
// Files node of the first user built when no node is remembered, and restores the
// remembered state. Never adds to a user whose node exists. A step that fails is passed over.
void SetupTree(PrintFileTree& tree, const NodeClick& click);
// Whether the tree holds a node with that key.
bool NodeExists(const PrintFileTree& tree, const QString& key);
// Removes every node.
void ClearTree(PrintFileTree& tree);
// Where SetupTree reads the host kind: the host link's socket component (none without a
// link). Tests put their own; an empty source restores the link.
void SetTreeHostKindSourceForTesting(std::function<QByteArray()> source);
// True remembers the expanded nodes and the selected one (gExpandedNodeKeys,
// gstrSelectedNodeKey); False expands the remembered nodes that are there and selects and
// clicks the remembered selected node when it is there.
void PreserveTreeNodes(PrintFileTree& tree, bool booSave, const NodeClick& click);

}  // namespace browser
