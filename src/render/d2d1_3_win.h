// The Direct2D 1.2 and 1.3 interfaces that mingw-w64 10 does not ship: the device contexts 1
// to 3 and the sprite batch, declared from their documented method order. Only the sprite
// batch calls are used; the other methods are here so that the vtable slots of the ones we
// call fall where Direct2D puts them. tests/render/d2d1_3_slots_win.cpp checks those slots.
#pragma once

#include <d2d1_1.h>

// Every sprite of a batch may sample outside its source rectangle (NONE) or not.
enum D2D1_SPRITE_OPTIONS : UINT32 {
  D2D1_SPRITE_OPTIONS_NONE = 0,
  D2D1_SPRITE_OPTIONS_CLAMP_TO_SOURCE_RECTANGLE = 1,
  D2D1_SPRITE_OPTIONS_FORCE_DWORD = 0xffffffff,
};

// Direct2D 1.2 (Windows 8.1): geometry realisations. Slots 92 to 94; never called here, so
// their object types are left opaque.
interface ID2D1DeviceContext1 : public ID2D1DeviceContext {
  STDMETHOD(CreateFilledGeometryRealization)(ID2D1Geometry* geometry, FLOAT flatteningTolerance,
                                             IUnknown** geometryRealization) PURE;
  STDMETHOD(CreateStrokedGeometryRealization)(ID2D1Geometry* geometry, FLOAT flatteningTolerance,
                                              FLOAT strokeWidth, ID2D1StrokeStyle* strokeStyle,
                                              IUnknown** geometryRealization) PURE;
  STDMETHOD_(void, DrawGeometryRealization)(IUnknown* geometryRealization, ID2D1Brush* brush) PURE;
};

// Direct2D 1.3 (Windows 10): ink, gradient meshes, image sources. Slots 95 to 105; never
// called here.
interface ID2D1DeviceContext2 : public ID2D1DeviceContext1 {
  STDMETHOD(CreateInk)(const void* startPoint, IUnknown** ink) PURE;
  STDMETHOD(CreateInkStyle)(const void* inkStyleProperties, IUnknown** inkStyle) PURE;
  STDMETHOD(CreateGradientMesh)(const void* patches, UINT32 patchesCount, IUnknown** gradientMesh) PURE;
  STDMETHOD(CreateImageSourceFromWic)(IUnknown* wicBitmapSource, UINT32 loadingOptions, UINT32 alphaMode,
                                      IUnknown** imageSource) PURE;
  STDMETHOD(CreateLookupTable3D)(UINT32 precision, const UINT32* extents, const BYTE* data,
                                 UINT32 dataCount, const UINT32* strides, IUnknown** lookupTable) PURE;
  STDMETHOD(CreateImageSourceFromDxgi)(IDXGISurface** surfaces, UINT32 surfaceCount,
                                       UINT32 colorSpace, UINT32 options, IUnknown** imageSource) PURE;
  STDMETHOD(GetGradientMeshWorldBounds)(IUnknown* gradientMesh, D2D1_RECT_F* bounds) const PURE;
  STDMETHOD_(void, DrawInk)(IUnknown* ink, ID2D1Brush* brush, IUnknown* inkStyle) PURE;
  STDMETHOD_(void, DrawGradientMesh)(IUnknown* gradientMesh) PURE;
  STDMETHOD_(void, DrawGdiMetafile)(ID2D1GdiMetafile* gdiMetafile, const D2D1_RECT_F* destinationRectangle,
                                    const D2D1_RECT_F* sourceRectangle) PURE;
  STDMETHOD(CreateTransformedImageSource)(IUnknown* imageSource, const void* properties,
                                          IUnknown** transformedImageSource) PURE;
};

// A list of sprites cut from one bitmap, drawn by ID2D1DeviceContext3::DrawSpriteBatch.
// Slots 4 to 8 after IUnknown and ID2D1Resource.
interface ID2D1SpriteBatch : public ID2D1Resource {
  STDMETHOD(AddSprites)(UINT32 spriteCount, const D2D1_RECT_F* destinationRectangles,
                        const D2D1_RECT_U* sourceRectangles, const D2D1_COLOR_F* colors,
                        const D2D1_MATRIX_3X2_F* transforms, UINT32 destinationRectanglesStride,
                        UINT32 sourceRectanglesStride, UINT32 colorsStride, UINT32 transformsStride) PURE;
  STDMETHOD(SetSprites)(UINT32 startIndex, UINT32 spriteCount, const D2D1_RECT_F* destinationRectangles,
                        const D2D1_RECT_U* sourceRectangles, const D2D1_COLOR_F* colors,
                        const D2D1_MATRIX_3X2_F* transforms, UINT32 destinationRectanglesStride,
                        UINT32 sourceRectanglesStride, UINT32 colorsStride, UINT32 transformsStride) PURE;
  STDMETHOD(GetSprites)(UINT32 startIndex, UINT32 spriteCount, D2D1_RECT_F* destinationRectangles,
                        D2D1_RECT_U* sourceRectangles, D2D1_COLOR_F* colors,
                        D2D1_MATRIX_3X2_F* transforms) const PURE;
  STDMETHOD_(UINT32, GetSpriteCount)() const PURE;
  STDMETHOD_(void, Clear)() PURE;
};

// Direct2D 1.3 (Windows 10 1703): sprite batches. Slots 106 and 107.
interface ID2D1DeviceContext3 : public ID2D1DeviceContext2 {
  STDMETHOD(CreateSpriteBatch)(ID2D1SpriteBatch** spriteBatch) PURE;
  STDMETHOD_(void, DrawSpriteBatch)(ID2D1SpriteBatch* spriteBatch, UINT32 startIndex, UINT32 spriteCount,
                                    ID2D1Bitmap* bitmap, D2D1_BITMAP_INTERPOLATION_MODE interpolationMode,
                                    D2D1_SPRITE_OPTIONS spriteOptions) PURE;
};

__CRT_UUID_DECL(ID2D1DeviceContext1, 0xd37f57e4, 0x6908, 0x459f, 0xa1, 0x99, 0xe7, 0x2f, 0x24, 0xf7, 0x99, 0x87);
__CRT_UUID_DECL(ID2D1DeviceContext2, 0x394ea6a3, 0x0c34, 0x4321, 0x95, 0x0b, 0x6c, 0xa2, 0x0f, 0x0b, 0xe6, 0xc7);
__CRT_UUID_DECL(ID2D1DeviceContext3, 0x235a7496, 0x8351, 0x414c, 0xbc, 0xd4, 0x66, 0x72, 0xab, 0x2d, 0x8e, 0x00);
__CRT_UUID_DECL(ID2D1SpriteBatch, 0x4dc583bf, 0x3a10, 0x438a, 0x87, 0x22, 0xe9, 0x76, 0x52, 0x24, 0xf1, 0xf1);
