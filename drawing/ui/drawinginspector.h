#pragma once
// The designer's property inspector: a two-column tree of categories and
// property rows (caption, value). A row reads and writes its value through
// the functions it was given, so an edit goes through the drawing objects'
// own setters and the surface follows at once. Read-only rows are shown
// greyed and cannot be edited; Booleans are check boxes, enumerations a
// list of their (Greek) value names, numbers and texts an edit. A value
// that a setter refuses leaves the row as it was, with the error shown.

#include <QAbstractItemModel>
#include <QTreeView>
#include <functional>
#include <memory>
#include <vector>

enum class TInspectorKind { Category, Text, Integer, Float, Boolean, Enumeration };

struct TInspectorItem {
  QString Caption;
  QString Property;  // the property the row edits; empty for a category
  TInspectorKind Kind = TInspectorKind::Category;
  bool ReadOnly = false;
  QStringList Names;  // the value names of an enumeration
  // Shown below the editor for 5 seconds when the row is edited.
  QString Hint;
  std::function<QVariant()> Get;
  std::function<void(const QVariant&)> Set;
  TInspectorItem* Parent = nullptr;
  std::vector<std::unique_ptr<TInspectorItem>> Children;
};

class TInspectorModel : public QAbstractItemModel {
  Q_OBJECT
 public:
  explicit TInspectorModel(QObject* parent = nullptr);
  ~TInspectorModel() override;

  TInspectorItem* Root() const { return FRoot.get(); }
  TInspectorItem* ItemOf(const QModelIndex& index) const;
  QModelIndex IndexOf(const TInspectorItem* item, int column = 0) const;
  void BeginRebuild();
  void EndRebuild();
  // Every value shown anew (a setter may change other properties).
  void RefreshValues();
  // The row's value as the value column shows it.
  static QString DisplayText(const TInspectorItem* item);

  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // After a value was set (its Property).
  std::function<void(const QString& Property)> OnDataValueChanged;
  // Whether the last value given to a row was refused.
  bool LastValueRefused() const { return FLastRefused; }

 private:
  std::unique_ptr<TInspectorItem> FRoot;
  bool FLastRefused = false;
};

class TDrawingInspector : public QTreeView {
  Q_OBJECT
 public:
  explicit TDrawingInspector(QWidget* parent = nullptr);
  ~TDrawingInspector() override;

  TInspectorModel* Model() const { return FModel; }
  // Rebuilding: Clear, then Add..., then EndUpdate (shows it expanded).
  void Clear();
  TInspectorItem* AddCategory(TInspectorItem* Parent, const QString& Caption);
  TInspectorItem* AddItem(TInspectorItem* Category, const QString& Caption, const QString& Property,
                          TInspectorKind Kind, std::function<QVariant()> Get,
                          std::function<void(const QVariant&)> Set, bool ReadOnly = false,
                          const QStringList& Names = {});
  void EndUpdate();
  // The shown row of the current item, counting every shown row from 0
  // (the first category), or -1.
  int SelectedRow() const;
  void SetSelectedRow(int Row);
  // The row of this property, or null.
  TInspectorItem* FindProperty(const QString& Property) const;
  // Sets a row's value as an edit in the inspector does; false when the
  // row is read-only or the value was refused (the error has been shown).
  bool SetValue(TInspectorItem* Item, const QVariant& Value);
  // Renames a category (its caption follows the segment's kind).
  void SetCaption(TInspectorItem* Item, const QString& Caption);
  // Puts a value still being typed into its row, as leaving the editor
  // does: a command that does not take the focus (a toolbar button, a
  // shortcut, the close box) works on the drawing with that value. False
  // when the value was refused (the error has been shown); the editor then
  // stays open with what was typed.
  bool CommitEdit();

 private:
  TInspectorModel* FModel;
};
