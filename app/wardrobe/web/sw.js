// Wardrobe Studio's service worker: the game plays offline after the first visit.
//
// - packages/NAME.HASH.pack: named by their content, so a cached one never goes stale; served
//   from the cache, fetched and kept on a miss.
// - everything else of the page (wardrobe.html, .js, .wasm, packages.json, the manifest, icons):
//   from the network when it answers, so a new build is picked up on the next visit, and kept;
//   from the cache when the network does not answer (offline).
// When a new packages.json arrives, the packages it no longer lists are dropped from the cache.
// On the first visit the page fetches everything itself and puts it in these caches as it
// arrives (nothing is fetched twice); the worker serves from the next visit on.
"use strict";
const PAGE = "wardrobe-page";
const PACKAGES = "wardrobe-packages";

self.addEventListener("install", () => self.skipWaiting());

async function fromPackages(request) {
  const cache = await caches.open(PACKAGES);
  const hit = await cache.match(request);
  if (hit) return hit;
  const response = await fetch(request);
  if (response.ok) await cache.put(request, response.clone());
  return response;
}

async function prune(listing) {
  const keep = new Set(listing.packages.map((p) => new URL(p.file, self.registration.scope).href));
  const cache = await caches.open(PACKAGES);
  for (const request of await cache.keys()) {
    if (!keep.has(request.url)) await cache.delete(request);
  }
}

async function fromNetworkFirst(request) {
  const cache = await caches.open(PAGE);
  const url = new URL(request.url);
  // One copy per file: the page's address options (?lang=, ?screen=) do not make another.
  const key = url.origin + url.pathname;
  try {
    const response = await fetch(request);
    if (response.ok) {
      await cache.put(key, response.clone());
      if (url.pathname.endsWith("/packages.json")) {
        response.clone().json().then(prune).catch(() => {});
      }
    }
    return response;
  } catch (error) {
    const hit = await cache.match(key);
    if (hit) return hit;
    throw error;
  }
}

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  const path = new URL(request.url).pathname;
  event.respondWith(path.includes("/packages/") ? fromPackages(request) : fromNetworkFirst(request));
});
