/*
 * Keeps an object's transform, visibility and other drawing state, and converts points between the
 * spaces of the display tree. Setters flag a change only when one is needed: a transform field
 * marks the matrix stale for updateMatrix to rebuild, and anything that decides how the object is
 * drawn also refreshes its draw kind. Width and height are not stored but measured from the
 * bounds, and setting them changes the scale. Access by property name ends in the same setters,
 * and events climb from the target through its parents.
 */
#include "engine/display/DisplayObject.h"

#include "engine/display/Sprite.h"
#include "engine/display/Stage.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <vector>

namespace engine {

DisplayObject::DisplayObject() = default;
DisplayObject::~DisplayObject() = default;

// Writing the value a field already holds costs nothing further. NaN never equals itself, so
// writing it counts as a change each time.
void DisplayObject::setTransformField(double& field, double v) {
    if (field != v) {
        field = v;
        transformChanged();
    }
}

void DisplayObject::setX(double v) { setTransformField(_x, v); }
void DisplayObject::setY(double v) { setTransformField(_y, v); }
void DisplayObject::setPivotX(double v) { setTransformField(_pivotX, v); }
void DisplayObject::setPivotY(double v) { setTransformField(_pivotY, v); }
void DisplayObject::setScaleX(double v) {
    // The scale decides the draw kind too, since a zero scale leaves nothing to draw.
    setTransformField(_scaleX, v);
    updateDrawKind();
}
void DisplayObject::setScaleY(double v) {
    setTransformField(_scaleY, v);
    updateDrawKind();
}
void DisplayObject::setSkewX(double v) { setTransformField(_skewX, v); }
void DisplayObject::setSkewY(double v) { setTransformField(_skewY, v); }
void DisplayObject::setRotation(double v) { setTransformField(_rotation, v); }

void DisplayObject::setPosition(double px, double py) {
    setX(px);
    setY(py);
}
void DisplayObject::setPivot(double px, double py) {
    setPivotX(px);
    setPivotY(py);
}
void DisplayObject::setScale(double v) {
    setScaleX(v);
    setScaleY(v);
}

void DisplayObject::setAlpha(double v) {
    // Clamping comes before the comparison, so setting 1.5 on an opaque object changes nothing.
    v = std::clamp(v, 0.0, 1.0);
    if (_alpha != v) {
        _alpha = v;
        updateDrawKind();
        markChanged();
    }
}
void DisplayObject::setVisible(bool v) {
    if (_visible != v) {
        _visible = v;
        updateDrawKind();
        markChanged();
    }
}
void DisplayObject::setTouchable(bool v) { _touchable = v; }
void DisplayObject::setBlendMode(BlendMode m) {
    if (_blendMode != m) {
        _blendMode = m;
        markChanged();
    }
}
void DisplayObject::setFilter(std::shared_ptr<Filter> f) {
    // There is no comparison here: setting the same filter again still marks the object as
    // changed.
    _filter = std::move(f);
    updateDrawKind();
    markChanged();
}

// The draw kind is a stored decision, so whatever changes visibility, alpha, scale or filter must
// call this afterwards. A negative scale mirrors the object and is still drawn; a filter takes an
// image off the plain path.
void DisplayObject::updateDrawKind() {
    if (!_visible || _alpha <= 0 || _scaleX == 0 || _scaleY == 0) {
        _drawKind = DrawKind::Skipped;
    } else {
        _drawKind = _isImage && !_filter ? DrawKind::PlainImage : DrawKind::General;
    }
}

Rectangle DisplayObject::bounds() const { return getBounds(_parent); }

double DisplayObject::width() const { return bounds().width; }
double DisplayObject::height() const { return bounds().height; }

void DisplayObject::setWidth(double w) {
    // The unscaled width is the current one divided by the scale; a zero scale is reset first.
    double actual;
    if (_scaleX == 0 || std::isnan(_scaleX)) {
        setScaleX(1);
        actual = width();
    } else {
        // A width of 50 at scale 0.5 means 100 unscaled, so asking for 200 sets the scale to 2.
        // The absolute value makes the new scale take its sign from `w`.
        actual = std::abs(width() / _scaleX);
    }
    // An object without any width cannot be stretched to one; it keeps its scale, and the division
    // by zero is avoided.
    if (actual != 0) setScaleX(w / actual);
}

// Works like setWidth, on the vertical scale.
void DisplayObject::setHeight(double h) {
    double actual;
    if (_scaleY == 0 || std::isnan(_scaleY)) {
        setScaleY(1);
        actual = height();
    } else {
        actual = std::abs(height() / _scaleY);
    }
    if (actual != 0) setScaleY(h / actual);
}

// An object without a parent is its own root.
DisplayObject* DisplayObject::root() const {
    const DisplayObject* o = this;
    while (o->_parent)
        o = o->_parent;
    return const_cast<DisplayObject*>(o);
}

// Null while the topmost ancestor is not a Stage, that is, while the object is off the stage.
Stage* DisplayObject::stage() const { return dynamic_cast<Stage*>(root()); }

void DisplayObject::listenersChanged(const std::string& type) {
    // An empty type is taken as one that may include the frame listeners, so the stage is told
    // then as well.
    if (type.empty() || type == EventType::EnterFrame) {
        if (Stage* s = stage()) s->frameListenersChanged();
    }
}

// The nearest setting wins, the object's own first; a chain that only inherits runs on the game
// clock.
Clock DisplayObject::clock() const {
    for (const DisplayObject* o = this; o; o = o->_parent) {
        if (o->_clock != Clock::Inherited) return o->_clock;
    }
    return Clock::Game;
}

void DisplayObject::updateMatrix() const {
    _matrixDirty = false;
    Matrix& m = _matrix;
    // Unskewed objects skip the skew terms, and unrotated ones need no trigonometry at all.
    if (_skewX == 0 && _skewY == 0) {
        if (_rotation == 0) {
            m = {_scaleX, 0, 0, _scaleY, _x - _pivotX * _scaleX, _y - _pivotY * _scaleY};
            return;
        }
        double cs = std::cos(_rotation), sn = std::sin(_rotation);
        m = {_scaleX * cs, _scaleX * sn, -_scaleY * sn, _scaleY * cs, 0, 0};
    } else {
        // scale, then skew, then rotate
        Matrix s{_scaleX * std::cos(_skewY),
                 _scaleX * std::sin(_skewY),
                 -_scaleY * std::sin(_skewX),
                 _scaleY * std::cos(_skewX),
                 0,
                 0};
        double cs = std::cos(_rotation), sn = std::sin(_rotation);
        m = s.then(Matrix{cs, sn, -sn, cs, 0, 0});
    }
    // Places the pivot exactly on (x, y). With pivotX 10, scale 2 and x 100, tx is 80, and the
    // pivot lands on 10 * 2 + 80 = 100.
    m.tx = _x - _pivotX * m.a - _pivotY * m.c;
    m.ty = _y - _pivotX * m.b - _pivotY * m.d;
}

namespace {
// Transform from `o` up into the space of its root.
Matrix toRoot(const DisplayObject* o) {
    // The root's own matrix is left out, so global coordinates are those inside the root. Each
    // parent's matrix is applied after its child's.
    Matrix m;
    for (; o && o->parent(); o = o->parent())
        m = m.then(o->transformationMatrix());
    return m;
}
} // namespace

// A null target means the root's space. The cheap cases come first: the object itself, its parent
// and the root need no inversion.
Matrix DisplayObject::getTransformationMatrix(const DisplayObject* targetSpace) const {
    if (targetSpace == this) return {};
    if (targetSpace == _parent || (!targetSpace && !_parent)) {
        // Without a parent the object is the root already, and nothing is to be converted.
        return _parent || targetSpace ? transformationMatrix() : Matrix{};
    }
    Matrix up = toRoot(this);
    if (!targetSpace || targetSpace == root()) return up;
    // Goes up to the root and back down into the target, which is only meaningful when both hang
    // under the same root.
    return up.then(toRoot(targetSpace).inverted());
}

Point DisplayObject::localToGlobal(Point local) const {
    return getTransformationMatrix(nullptr).transform(local);
}
Point DisplayObject::globalToLocal(Point global) const {
    return getTransformationMatrix(nullptr).inverted().transform(global);
}

// The point is in this object's own space and is tested against the bounding rectangle, not the
// pixels. Alpha plays no part, so a fully transparent object can still be hit.
DisplayObject* DisplayObject::hitTest(Point local, bool) {
    if (!_visible || !_touchable) return nullptr;
    return getBounds(this).contains(local.x, local.y) ? this : nullptr;
}

void DisplayObject::removeFromParent(bool dispose) {
    if (_parent) {
        _parent->removeChild(this, dispose);
    } else if (dispose) {
        this->dispose();
    }
}

void DisplayObject::dispose() {
    removeEventListeners();
    _filter.reset();
    // Without its filter an image may count as a plain one again.
    updateDrawKind();
}

void DisplayObject::describe(nlohmann::json&) const {}

namespace {
enum class Prop {
    X,
    Y,
    PivotX,
    PivotY,
    ScaleX,
    ScaleY,
    Scale,
    SkewX,
    SkewY,
    Rotation,
    Alpha,
    Width,
    Height,
    None
};
// Names match exactly, case included. None is what makes getNumber and setNumber answer false,
// leaving the value untouched.
Prop propFromName(std::string_view n) {
    static constexpr std::pair<std::string_view, Prop> kProps[] = {
        {"x", Prop::X},           {"y", Prop::Y},
        {"pivotX", Prop::PivotX}, {"pivotY", Prop::PivotY},
        {"scaleX", Prop::ScaleX}, {"scaleY", Prop::ScaleY},
        {"scale", Prop::Scale},   {"skewX", Prop::SkewX},
        {"skewY", Prop::SkewY},   {"rotation", Prop::Rotation},
        {"alpha", Prop::Alpha},   {"width", Prop::Width},
        {"height", Prop::Height},
    };
    for (const auto& [name, p] : kProps) {
        if (name == n) return p;
    }
    return Prop::None;
}
} // namespace

bool DisplayObject::getNumber(std::string_view property, double& v) const {
    switch (propFromName(property)) {
    case Prop::X:
        v = _x;
        return true;
    case Prop::Y:
        v = _y;
        return true;
    case Prop::PivotX:
        v = _pivotX;
        return true;
    case Prop::PivotY:
        v = _pivotY;
        return true;
    case Prop::ScaleX:
        v = _scaleX;
        return true;
    case Prop::ScaleY:
        v = _scaleY;
        return true;
    case Prop::Scale:
        // Stands for both axes, though they may differ; setting "scale" writes the two alike.
        v = _scaleX;
        return true;
    case Prop::SkewX:
        v = _skewX;
        return true;
    case Prop::SkewY:
        v = _skewY;
        return true;
    case Prop::Rotation:
        v = _rotation;
        return true;
    case Prop::Alpha:
        v = _alpha;
        return true;
    case Prop::Width:
        v = width();
        return true;
    case Prop::Height:
        v = height();
        return true;
    case Prop::None:
        return false;
    }
    return false;
}

bool DisplayObject::setNumber(std::string_view property, double v) {
    switch (propFromName(property)) {
    case Prop::X:
        setX(v);
        return true;
    case Prop::Y:
        setY(v);
        return true;
    case Prop::PivotX:
        setPivotX(v);
        return true;
    case Prop::PivotY:
        setPivotY(v);
        return true;
    case Prop::ScaleX:
        setScaleX(v);
        return true;
    case Prop::ScaleY:
        setScaleY(v);
        return true;
    case Prop::Scale:
        setScale(v);
        return true;
    case Prop::SkewX:
        setSkewX(v);
        return true;
    case Prop::SkewY:
        setSkewY(v);
        return true;
    case Prop::Rotation:
        setRotation(v);
        return true;
    case Prop::Alpha:
        setAlpha(v);
        return true;
    case Prop::Width:
        setWidth(v);
        return true;
    case Prop::Height:
        setHeight(v);
        return true;
    case Prop::None:
        return false;
    }
    return false;
}

// A target set earlier is kept, so an event passed on still names where it began. Listeners run on
// this object first, then on each ancestor, until invokeListeners returns false.
void DisplayObject::dispatchEvent(Event& event) {
    // Keep this object and the chain alive while listeners run: one may remove or drop them.
    if (!event.target()) setTarget(event, this);
    std::shared_ptr<DisplayObject> keep = weak_from_this().lock();
    if (!event.bubbles() || !_parent) {
        invokeListeners(event);
        return;
    }
    // The chain goes on a buffer that every dispatch shares, nested ones after it, so that a
    // steady frame allocates nothing once the buffer has grown.
    ScratchObjects chain;
    // The route is fixed before any listener runs, so moving an object in the tree midway does not
    // change who hears the event. Objects that no shared pointer owns are left out.
    for (DisplayObject* o = this; o; o = o->_parent) {
        auto sp = o->weak_from_this().lock();
        if (sp) chain.push(std::move(sp));
    }
    for (std::size_t i = 0; i < chain.size(); ++i) {
        if (!chain[i]->invokeListeners(event)) break;
    }
}

void DisplayObject::broadcastEvent(Event& event) {
    // Unlike dispatchEvent this replaces the target each time and never climbs, so one event can
    // be handed to many objects in turn.
    setTarget(event, this);
    invokeListeners(event);
}

} // namespace engine
