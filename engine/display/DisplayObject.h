#pragma once

#include "engine/anim/Tweenable.h"
#include "engine/display/BlendMode.h"
#include "engine/display/EventDispatcher.h"
#include "engine/display/Geometry.h"

#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

namespace engine {

class Sprite;
class Stage;
class Painter;
class Filter;

// A node of the display tree: position, pivot, scale, skew, rotation (radians), alpha,
// visibility and touchability, a name, a blend mode and at most one filter. Held by shared_ptr;
// the parent holds its children.
// Which clock moves an object's clips: the game's, which stands still while the game is paused,
// or the interface's, which never stops (menus, panels, the curtain). Inherited objects follow the
// nearest ancestor that says; the top of a tree follows the game's.
enum class Clock { Inherited, Game, Interface };

class DisplayObject : public EventDispatcher,
                      public Tweenable,
                      public std::enable_shared_from_this<DisplayObject> {
public:
    DisplayObject();
    ~DisplayObject() override;

    double x() const { return _x; }
    double y() const { return _y; }
    double pivotX() const { return _pivotX; }
    double pivotY() const { return _pivotY; }
    double scaleX() const { return _scaleX; }
    double scaleY() const { return _scaleY; }
    double skewX() const { return _skewX; }
    double skewY() const { return _skewY; }
    double rotation() const { return _rotation; }
    double alpha() const { return _alpha; }
    bool visible() const { return _visible; }
    bool touchable() const { return _touchable; }
    const std::string& name() const { return _name; }
    BlendMode blendMode() const { return _blendMode; }
    const std::shared_ptr<Filter>& filter() const { return _filter; }

    void setX(double v);
    void setY(double v);
    void setPosition(double px, double py);
    void setPivotX(double v);
    void setPivotY(double v);
    void setPivot(double px, double py);
    void setScaleX(double v);
    void setScaleY(double v);
    void setScale(double v);
    void setSkewX(double v);
    void setSkewY(double v);
    void setRotation(double radians);
    void setAlpha(double v); // clamped to 0..1
    void setVisible(bool v);
    void setTouchable(bool v);
    void setName(std::string n) { _name = std::move(n); }
    void setClock(Clock c) { _clock = c; }
    // The clock that moves this object: its own, its nearest ancestor's, or the game's.
    Clock clock() const;
    void setBlendMode(BlendMode m);
    // The previous filter is released, not disposed: callers that made it own it.
    void setFilter(std::shared_ptr<Filter> f);

    // Width and height of the bounds in the parent's space; setting them scales the object.
    virtual double width() const;
    virtual double height() const;
    virtual void setWidth(double w);
    virtual void setHeight(double h);

    Sprite* parent() const { return _parent; }
    // The top of the tree this object belongs to (itself when it has no parent).
    DisplayObject* root() const;
    // The stage when the object is on it, else null.
    Stage* stage() const;
    bool isOnStage() const { return stage() != nullptr; }

    // This object's transform into its parent's space.
    const Matrix& transformationMatrix() const {
        if (_matrixDirty) updateMatrix();
        return _matrix;
    }
    // Transform from this object's space into `targetSpace` (null: the root's space).
    Matrix getTransformationMatrix(const DisplayObject* targetSpace) const;
    // Bounds in `targetSpace` (null: the root's space).
    virtual Rectangle getBounds(const DisplayObject* targetSpace) const = 0;
    // Bounds in the parent's space.
    Rectangle bounds() const;

    Point localToGlobal(Point local) const;
    Point globalToLocal(Point global) const;

    // The object under a point given in this object's space, or null. Invisible or untouchable
    // objects and their subtrees are never hit. `grouped` false ignores touch groups and reports
    // the innermost object itself.
    virtual DisplayObject* hitTest(Point local, bool grouped = true);

    void removeFromParent(bool dispose = false);
    // Frees what the object holds (textures, listeners, children); it is not used afterwards.
    virtual void dispose();

    // Draws the object's own content; the painter already holds its transform, alpha and blend mode.
    virtual void render(Painter& painter) const = 0;
    // What the painter does with the object, kept up to date by the setters so that one byte
    // answers it: nothing (invisible, transparent or scaled to nothing), its fast path for an
    // image without a filter, or the general way.
    enum class DrawKind : std::uint8_t { Skipped, PlainImage, General };
    DrawKind drawKind() const { return _drawKind; }
    // Where what the painter reads begins (for an image, its texture and colour follow).
    const void* drawFields() const { return &_matrix; }

    // The engine class ("Sprite", "Image"...) or a screen's class, as the display-tree dump shows it.
    virtual std::string className() const = 0;
    // Adds class-specific fields to the tree dump (text, clip frame...).
    virtual void describe(nlohmann::json& node) const;

    // Tweenable: "x", "y", "pivotX", "pivotY", "scaleX", "scaleY", "scale", "skewX", "skewY",
    // "rotation", "alpha", "width", "height".
    bool getNumber(std::string_view property, double& value) const override;
    bool setNumber(std::string_view property, double value) override;

    void dispatchEvent(Event& event) override;
    // Dispatches a non-bubbling event to this object and every descendant.
    virtual void broadcastEvent(Event& event);

    std::shared_ptr<DisplayObject> self() { return shared_from_this(); }

    // Counts every visible change of any display object; a renderer skips a frame when it has
    // not moved since the last one.
    static std::uint64_t revision() { return sRevision; }
    static void markChanged() { ++sRevision; }

protected:
    friend class Sprite;
    void setParent(Sprite* p) { _parent = p; }
    void listenersChanged(const std::string& type) override;
    // Images say so once, in their constructor.
    void setIsImage() {
        _isImage = true;
        updateDrawKind();
    }
    void transformChanged() {
        _matrixDirty = true;
        markChanged();
    }

private:
    void setTransformField(double& field, double v);
    void updateMatrix() const;
    void updateDrawKind();

    std::shared_ptr<Filter> _filter;
    double _x = 0, _y = 0, _pivotX = 0, _pivotY = 0;
    double _scaleX = 1, _scaleY = 1;
    double _skewX = 0, _skewY = 0, _rotation = 0;
    bool _touchable = true;
    bool _isImage = false;
    std::string _name;
    Clock _clock = Clock::Inherited;
    Sprite* _parent = nullptr;
    // What the painter reads of every object comes last, in one block, so that an image's own
    // fields (its texture and colour) follow in the same cache lines.
    mutable Matrix _matrix;
    double _alpha = 1;
    mutable bool _matrixDirty = true;
    bool _visible = true;
    DrawKind _drawKind = DrawKind::General;
    BlendMode _blendMode = BlendMode::Auto;

    static inline std::uint64_t sRevision = 1;
};

using DisplayObjectPtr = std::shared_ptr<DisplayObject>;

// A list of objects held during one dispatch, kept on one buffer that all dispatches share: a
// nested dispatch's list goes after its caller's and is taken off again when it ends. Once the
// buffer has grown, dispatching allocates nothing.
class ScratchObjects {
public:
    ScratchObjects() : _first(buffer().size()) {}
    ~ScratchObjects() { buffer().resize(_first); }
    ScratchObjects(const ScratchObjects&) = delete;
    ScratchObjects& operator=(const ScratchObjects&) = delete;

    void push(DisplayObjectPtr o) { buffer().push_back(std::move(o)); }
    std::size_t size() const { return buffer().size() - _first; }
    // By index, not by reference: a nested dispatch may move the buffer.
    const DisplayObjectPtr& operator[](std::size_t i) const { return buffer()[_first + i]; }

private:
    static std::vector<DisplayObjectPtr>& buffer() {
        static std::vector<DisplayObjectPtr> objects;
        return objects;
    }
    std::size_t _first;
};

} // namespace engine
