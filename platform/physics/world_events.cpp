// Contacts after a step: which collider pairs touch, and the enter, stay and exit callbacks.
//
// Bullet only knows the impulses after its solver has run, so everything is read from the
// contact manifolds once the step is over. The points are sorted by the two colliders' order, so
// events come in the same order in every run whatever order Bullet keeps its manifolds in, and
// they are all gathered before the first callback runs: a callback may deactivate or destroy
// anything, and the events it has not seen yet hold handles only.
#include <algorithm>

#include "platform/core/game_object.h"
#include "platform/physics/world_internal.h"

namespace voltrix::physics_detail {

namespace {

bool Asleep(const BodyState* body) {
  return !body || !body->body || (!body->applied.isKinematic && !body->body->isActive());
}

}  // namespace

ColliderState* WorldImpl::ContactCollider(const ObjectTag& tag, int index) const {
  switch (tag.kind) {
    case ObjectTag::Kind::Solo:
      return tag.collider;
    case ObjectTag::Kind::Body: {
      const auto& solids = tag.body->solids;
      if (!tag.body->shape || tag.body->shape->getShapeType() != COMPOUND_SHAPE_PROXYTYPE)
        return solids.empty() ? nullptr : solids[0];
      // Compound children are named by their index; Bullet's swept contacts carry none.
      return index >= 0 && index < int(solids.size()) ? solids[index] : nullptr;
    }
    case ObjectTag::Kind::Batch:
      return tag.batch->Owner(index, nullptr);
  }
  return nullptr;
}

glm::vec3 WorldImpl::EventVelocity(const ColliderState* collider) const {
  return collider && collider->attached ? collider->attached->eventVelocity : glm::vec3(0.0f);
}

void WorldImpl::ForgetPairsOf(const ColliderState& collider) {
  // A collider that leaves the world ends its contacts without exit events.
  std::erase_if(touching, [&](const TouchingPair& p) {
    return p.serialA == collider.serial || p.serialB == collider.serial;
  });
}

void WorldImpl::CollectContacts() {
  samples.clear();
  events.clear();
  if (touching.empty() && dispatcher.getNumManifolds() == 0) return;
  // 1. Every touching point, named by its two colliders.
  const int manifolds = dispatcher.getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(i);
    const int count = manifold->getNumContacts();
    if (count == 0) continue;
    const ObjectTag* tag0 = TagOf(manifold->getBody0());
    const ObjectTag* tag1 = TagOf(manifold->getBody1());
    if (!tag0 || !tag1) continue;
    const bool trigger = tag0->trigger || tag1->trigger;
    for (int k = 0; k < count; ++k) {
      const btManifoldPoint& point = manifold->getContactPoint(k);
      // Bullet keeps points a little apart too; they count once they overlap or push.
      const bool touches = trigger ? point.getDistance() < 0
                                   : point.getDistance() <= 0 || point.getAppliedImpulse() > 0;
      if (!touches) continue;
      ColliderState* c0 = ContactCollider(*tag0, point.m_index0);
      ColliderState* c1 = ContactCollider(*tag1, point.m_index1);
      if (!c0 || !c1 || c0 == c1) continue;
      ContactSample sample;
      // The normal points from body 1 toward body 0; keep it pointing toward the lower serial.
      const bool swap = c1->serial < c0->serial;
      sample.a = swap ? c1 : c0;
      sample.b = swap ? c0 : c1;
      sample.normal = swap ? -point.m_normalWorldOnB : point.m_normalWorldOnB;
      sample.point = (point.getPositionWorldOnA() + point.getPositionWorldOnB()) * btScalar(0.5);
      sample.separation = point.getDistance();
      sample.impulse = trigger ? 0 : point.getAppliedImpulse();
      sample.trigger = trigger;
      samples.push_back(sample);
    }
  }
  std::stable_sort(
      samples.begin(), samples.end(), [](const ContactSample& x, const ContactSample& y) {
        return x.a->serial != y.a->serial ? x.a->serial < y.a->serial : x.b->serial < y.b->serial;
      });

  // 2. The pairs of this step against those of the last one, in pair order.
  current.clear();
  std::vector<std::pair<std::size_t, std::size_t>> ranges;  // samples of each current pair
  for (std::size_t i = 0; i < samples.size();) {
    std::size_t end = i;
    while (end < samples.size() && samples[end].a == samples[i].a && samples[end].b == samples[i].b)
      ++end;
    TouchingPair pair;
    pair.serialA = samples[i].a->serial;
    pair.serialB = samples[i].b->serial;
    pair.a = samples[i].a->component;
    pair.b = samples[i].b->component;
    pair.trigger = samples[i].trigger;
    current.push_back(pair);
    ranges.emplace_back(i, end - i);
    i = end;
  }
  auto event = [&](ContactEvent::Kind kind, const TouchingPair& pair, std::size_t first,
                   std::size_t count) {
    ContactEvent e;
    e.kind = kind;
    e.pair = pair;
    const ColliderState* a = pair.a ? Access::State(*pair.a.Get()) : nullptr;
    const ColliderState* b = pair.b ? Access::State(*pair.b.Get()) : nullptr;
    if (a && a->attached) e.bodyA = a->attached->component;
    if (b && b->attached) e.bodyB = b->attached->component;
    e.velocityA = EventVelocity(a);
    e.velocityB = EventVelocity(b);
    e.firstSample = first;
    e.sampleCount = count;
    events.push_back(e);
  };
  std::size_t p = 0, c = 0;
  while (p < touching.size() || c < current.size()) {
    if (c == current.size() || (p < touching.size() && touching[p] < current[c])) {
      event(ContactEvent::Kind::Exit, touching[p++], 0, 0);
    } else if (p == touching.size() || current[c] < touching[p]) {
      event(ContactEvent::Kind::Enter, current[c], ranges[c].first, ranges[c].second);
      ++c;
    } else {
      // Resting contacts of sleeping bodies stay, silently.
      const ColliderState* a = Access::State(*current[c].a.Get());
      const ColliderState* b = Access::State(*current[c].b.Get());
      if (!(Asleep(a->attached) && Asleep(b->attached)))
        event(ContactEvent::Kind::Stay, current[c], ranges[c].first, ranges[c].second);
      ++p;
      ++c;
    }
  }
  touching = current;
}

void WorldImpl::DeliverEvents() {
  // A callback may do anything, even load a scene that takes this world away: everything the
  // loop needs lives here, and `alive` says whether the world is still there to take it back.
  const std::shared_ptr<bool> alive = aliveToken;
  std::vector<ContactEvent> pending;
  std::vector<ContactSample> points;
  std::vector<Handle<Component>> listeners;
  pending.swap(events);
  points.swap(samples);
  listeners.swap(receivers);
  Collision collision;
  collision.contacts.swap(contactScratch);
  for (const ContactEvent& e : pending) {
    for (int side = 0; side < 2 && *alive; ++side) {
      const Handle<Collider>& selfHandle = side == 0 ? e.pair.a : e.pair.b;
      const Handle<Collider>& otherHandle = side == 0 ? e.pair.b : e.pair.a;
      Collider* self = selfHandle.Get();
      Collider* other = otherHandle.Get();
      if (!self || !other) continue;
      // A collider deactivated by an earlier callback hears nothing more.
      if (!self->IsActiveAndEnabled() || self->gameObject().IsBeingDestroyed()) continue;
      RigidBody* selfBody = (side == 0 ? e.bodyA : e.bodyB).Get();
      if (!e.pair.trigger) {
        const btScalar toSelf = side == 0 ? 1 : -1;
        collision.collider = other;
        collision.rigidbody = side == 0 ? e.bodyB : e.bodyA;
        collision.thisCollider = self;
        collision.relativeVelocity =
            side == 0 ? e.velocityB - e.velocityA : e.velocityA - e.velocityB;
        collision.impulse = glm::vec3(0.0f);
        collision.contacts.clear();
        for (std::size_t i = 0; i < e.sampleCount; ++i) {
          const ContactSample& s = points[e.firstSample + i];
          ContactPoint contact;
          contact.point = ToGlm(s.point);
          contact.normal = ToGlm(s.normal * toSelf);
          contact.separation = s.separation;
          contact.impulse = s.impulse;
          contact.thisCollider = self;
          contact.otherCollider = other;
          collision.impulse += contact.normal * s.impulse;
          collision.contacts.push_back(contact);
        }
      }
      // The collider's object hears it, and so does its body's object when that is another.
      listeners.clear();
      GameObject* objects[2] = {&self->gameObject(),
                                selfBody && &selfBody->gameObject() != &self->gameObject()
                                    ? &selfBody->gameObject()
                                    : nullptr};
      for (GameObject* object : objects) {
        if (!object) continue;
        const auto& components = object->Components();
        for (std::size_t i = 1; i < components.size(); ++i)
          listeners.emplace_back(components[i].get());
      }
      for (const Handle<Component>& handle : listeners) {
        Component* listener = handle.Get();
        other = otherHandle.Get();
        if (!other) break;
        if (!listener || !listener->IsActiveAndEnabled() ||
            listener->gameObject().IsBeingDestroyed())
          continue;
        switch (e.kind) {
          case ContactEvent::Kind::Enter:
            e.pair.trigger ? listener->OnTriggerEnter(*other)
                           : listener->OnCollisionEnter(collision);
            break;
          case ContactEvent::Kind::Stay:
            e.pair.trigger ? listener->OnTriggerStay(*other) : listener->OnCollisionStay(collision);
            break;
          case ContactEvent::Kind::Exit:
            e.pair.trigger ? listener->OnTriggerExit(*other) : listener->OnCollisionExit(collision);
            break;
        }
        if (!*alive) break;
      }
    }
    if (!*alive) return;
  }
  // Hand the buffers back for the next step.
  events.swap(pending);
  samples.swap(points);
  receivers.swap(listeners);
  contactScratch.swap(collision.contacts);
}

}  // namespace voltrix::physics_detail
