// The GLSL 1.10 texts of the seven programs. Each begins with the MAX_BONE define (so it carries
// no #version line); the model programs share one vertex and two fragment texts, told apart by
// the defines after it, and the helper functions come before the texts that call them. 1.4426950408889634 is 1/ln 2 and 0.15915494309189535 is 1/(2 pi).
#include "resources/shader_programs.h"

#include <initializer_list>
#include <string>

namespace {

const char* const head = "#define MAX_BONE 10\n";

// Light 0 and the material as the lit vertex stages pass them on, with the texture coordinates.
const char* const light_vertex = R"(
varying vec3 light;
varying vec4 diffuse;
varying vec4 ambient;

void pass_light(vec4 extra_ambient)
{
    light = normalize(gl_LightSource[0].position.xyz);
    diffuse = gl_FrontMaterial.diffuse * gl_LightSource[0].diffuse;
    ambient = gl_FrontMaterial.ambient * gl_LightSource[0].ambient + extra_ambient;
    ambient.a = min(ambient.a, 1.0);
    gl_TexCoord[0] = gl_MultiTexCoord0;
}
)";

// The diffuse and highlight factors of light 0 for a normal: none on the dark side.
const char* const light_fragment = R"(
varying vec3 viewer;
varying vec3 light;
varying vec4 diffuse;
varying vec4 ambient;

void light_factors(vec3 n, out float ndl, out float rdl)
{
    ndl = dot(n, light);
    rdl = max(dot(reflect(normalize(viewer), n), light), 0.0);
    if (ndl < 0.0) {
        ndl = 0.0;
        rdl = 0.0;
    }
}
)";

// A ground normal kept as its x and z. A steep one can reach past the unit circle by rounding:
// its y is then 0, not the root of a negative.
const char* const stored_normal = R"(
vec3 stored_normal(vec4 texel)
{
    vec3 n = vec3(texel.r * 2.0 - 1.0, 0.0, texel.b * 2.0 - 1.0);
    n.y = sqrt(max(0.0, 1.0 - n.x * n.x - n.z * n.z));
    return n;
}
)";

// Slots 1-5: the fixed-function transform, or the vertex posed by up to four of the bones.
const char* const model_vertex = R"(
uniform int nbones;
uniform vec3 bone_c[MAX_BONE];
uniform vec3 bone_t[MAX_BONE];
uniform mat3 bone_r[MAX_BONE];
varying vec3 normal;
varying vec3 viewer;
#ifdef TANGENT
varying vec3 tangent;
#endif

void regular_transform()
{
    normal = normalize(gl_NormalMatrix * gl_Normal);
#ifdef TANGENT
    tangent = normalize(gl_NormalMatrix * gl_MultiTexCoord1.xyz);
#endif
    vec4 eye = gl_ModelViewMatrix * gl_Vertex;
    viewer = eye.xyz / eye.w;
    gl_Position = ftransform();
}

vec3 position_sum;
vec3 normal_sum;
vec3 tangent_sum;

void add_influence(float weight, float index)
{
    int b = int(index);
    position_sum += weight * (bone_r[b] * (gl_Vertex.xyz - bone_c[b]) + bone_t[b]);
    normal_sum += weight * (bone_r[b] * gl_Normal);
    tangent_sum += weight * (bone_r[b] * gl_MultiTexCoord1.xyz);
}

void bone_transform()
{
    position_sum = vec3(0.0);
    normal_sum = vec3(0.0);
    tangent_sum = vec3(0.0);
    add_influence(gl_MultiTexCoord2.x, gl_MultiTexCoord3.x);
    add_influence(gl_MultiTexCoord2.y, gl_MultiTexCoord3.y);
    add_influence(gl_MultiTexCoord2.z, gl_MultiTexCoord3.z);
    add_influence(gl_MultiTexCoord2.w, gl_MultiTexCoord3.w);
    vec4 position = vec4(position_sum, 1.0);
    viewer = (gl_ModelViewMatrix * position).xyz;
    normal = normalize(gl_NormalMatrix * normal_sum);
#ifdef TANGENT
    tangent = normalize(gl_NormalMatrix * tangent_sum);
#endif
    gl_Position = gl_ModelViewProjectionMatrix * position;
}

void main()
{
    if (nbones > 0)
        bone_transform();
    else
        regular_transform();
#ifdef LIT
    pass_light(gl_LightModel.ambient * gl_FrontMaterial.ambient);
#else
    gl_FrontColor = gl_Color;
#ifdef TANGENT
    gl_TexCoord[0] = gl_MultiTexCoord0;
#endif
#endif
}
)";

// pow is undefined at 0^0, and plates have shininess 0: fixed function takes it as 1 on the lit
// side and gives no highlight on the dark side.
const char* const specular_power = R"(
float specular_power(float rdl, float e, float ndl)
{
    if (e <= 0.0)
        return ndl > 0.0 ? 1.0 : 0.0;
    return pow(rdl, e);
}
)";

// Exponential fog over the eye distance.
const char* const fog = R"(
vec3 fogged(vec3 rgb)
{
    float z = gl_FragCoord.z / gl_FragCoord.w;
    float f = clamp(exp2(-1.4426950408889634 * gl_Fog.density * z), 0.0, 1.0);
    return mix(gl_Fog.color.rgb, rgb, f);
}
)";

// The normal map's normal in the frame of the interpolated normal and tangent.
const char* const mapped_normal = R"(
vec3 mapped_normal(vec3 n, vec3 tangent, vec3 texel)
{
    vec3 t = normalize(tangent - n * dot(n, tangent));
    vec3 b = cross(n, t);
    return normalize(mat3(t, b, n) * (texel * 2.0 - 1.0));
}
)";

// A direction straight up or down has no direction round the map: +x is its limit, as on the
// CPU, and y is kept inside acos's range.
const char* const env_coordinates = R"(
vec2 env_coordinates(vec3 v)
{
    float horizontal = length(v.xz);
    vec2 around = horizontal > 0.0 ? v.xz / horizontal : vec2(1.0, 0.0);
    return around * (acos(clamp(v.y, -1.0, 1.0)) * 0.15915494309189535) + 0.5;
}
)";

// Slots 1, 3 and 5.
const char* const lit_fragment = R"(
uniform sampler2D tex;
#ifdef NORMAL_MAP
uniform sampler2D nmap;
varying vec3 tangent;
#endif
#ifdef SPECULAR_MAP
uniform sampler2D smap;
#endif
varying vec3 normal;

void main()
{
    vec3 n = normalize(normal);
#ifdef NORMAL_MAP
    n = mapped_normal(n, tangent, texture2D(nmap, gl_TexCoord[0].st).rgb);
#endif
    float ndl, rdl;
    light_factors(n, ndl, rdl);
    vec4 colour = ambient;
    colour.rgb += diffuse.rgb * ndl;
    colour *= texture2D(tex, gl_TexCoord[0].st);
#ifdef SPECULAR_MAP
    vec4 s = texture2D(smap, gl_TexCoord[0].st);
    float e = s.a * 128.0 + 0.125;
    if (e >= 127.875)
        e = gl_FrontMaterial.shininess;
    colour.rgb += s.rgb * gl_LightSource[0].specular.rgb * specular_power(rdl, e, ndl);
#else
    colour.rgb += gl_FrontMaterial.specular.rgb * gl_LightSource[0].specular.rgb *
        specular_power(rdl, gl_FrontMaterial.shininess, ndl);
#endif
    gl_FragColor = vec4(fogged(colour.rgb), colour.a);
}
)";

// Slots 2 and 4: no lighting and no fog.
const char* const env_fragment = R"(
uniform sampler2D tex;
uniform mat3 envmat;
#ifdef NORMAL_MAP
uniform sampler2D nmap;
varying vec3 tangent;
#endif
varying vec3 normal;
varying vec3 viewer;

void main()
{
    vec3 n = normalize(normal);
#ifdef NORMAL_MAP
    n = mapped_normal(n, tangent, texture2D(nmap, gl_TexCoord[0].st).rgb);
#endif
    vec3 v = normalize(envmat * reflect(viewer, n));
    gl_FragColor = texture2D(tex, env_coordinates(v)) * gl_Color;
}
)";

// Slot 6 draws decal normal maps over the terrain's normals (unit 1, placed by texture matrix
// 1) in a ground texture pass.
const char* const terrain_normals_vertex = R"(
varying vec2 tc;

void main()
{
    vec4 p = gl_TextureMatrix[1] * gl_Vertex;
    tc = p.xy / p.w;
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_Position = ftransform();
}
)";

// The decal's s axis on the screen turns its normal into the terrain's x/z plane; the base
// normal's frame then tilts it.
const char* const terrain_normals_fragment = R"(
uniform sampler2D tex;
uniform sampler2D base;
varying vec2 tc;

void main()
{
    vec2 s_axis = normalize(vec2(dFdx(gl_TexCoord[0].s), -dFdy(gl_TexCoord[0].s)));
    vec4 decal = texture2D(tex, gl_TexCoord[0].st);
    vec3 d = decal.rbg * 2.0 - 1.0;
    d.x = -d.x;
    d.xz = vec2(s_axis.x * d.x + s_axis.y * d.z, -s_axis.y * d.x + s_axis.x * d.z);
    vec4 b = texture2D(base, tc);
    float light_scale = b.g;
    vec3 up = stored_normal(b);
    vec3 across = normalize(vec3(1.0, 0.0, 0.0) - up * up.x);
    vec3 along = cross(across, up);
    vec3 n = normalize(across * d.x + up * d.y + along * d.z);
    float horizontal = length(n.xz);
    if (horizontal > 126.0 / 128.0)
        n = vec3(n.x, 0.0, n.z) * (126.0 / 128.0 / horizontal);
    gl_FragColor = vec4((n.x + 1.0) * 0.5, light_scale, (n.z + 1.0) * 0.5, decal.a);
}
)";

// Slot 7: the ground lit per texel from its normal texture (green: how much sun reaches it)
// and its specular texture (red: strength, green: exponent / 128).
const char* const terrain_vertex = R"(
varying vec3 viewer;

void main()
{
    vec4 eye = gl_ModelViewMatrix * gl_Vertex;
    viewer = eye.xyz / eye.w;
    pass_light(vec4(0.0));
    gl_Position = ftransform();
}
)";

const char* const terrain_fragment = R"(
uniform sampler2D tex;
uniform sampler2D nmap;
uniform sampler2D smap;

void main()
{
    vec4 stored = texture2D(nmap, gl_TexCoord[0].st);
    float len = stored.g;
    vec3 n = normalize(gl_NormalMatrix * stored_normal(stored));
    float ndl, rdl;
    light_factors(n, ndl, rdl);
    vec4 colour = ambient;
    colour.rgb += diffuse.rgb * ndl * len;
    colour *= texture2D(tex, gl_TexCoord[0].st);
    vec4 s = texture2D(smap, gl_TexCoord[0].st);
    colour.rgb += s.r * gl_LightSource[0].specular.rgb * pow(rdl, s.g * 128.0 + 0.125) * len;
    gl_FragColor = vec4(fogged(colour.rgb), colour.a);
}
)";

std::string join(std::initializer_list<const char*> parts)
{
    std::string text;
    for (const char* part : parts)
        text += part;
    return text;
}

// Vertex and fragment text of slots 1-7.
const std::string texts[2 * (shader_slot_count - 1)] = {
    join({head, "#define LIT\n", light_vertex, model_vertex}),
    join({head, light_fragment, specular_power, fog, lit_fragment}),
    join({head, model_vertex}),
    join({head, env_coordinates, env_fragment}),
    join({head, "#define LIT\n#define TANGENT\n", light_vertex, model_vertex}),
    join({head, "#define NORMAL_MAP\n", light_fragment, specular_power, fog, mapped_normal,
        lit_fragment}),
    join({head, "#define TANGENT\n", model_vertex}),
    join({head, "#define NORMAL_MAP\n", mapped_normal, env_coordinates, env_fragment}),
    join({head, "#define LIT\n#define TANGENT\n", light_vertex, model_vertex}),
    join({head, "#define NORMAL_MAP\n#define SPECULAR_MAP\n", light_fragment, specular_power, fog,
        mapped_normal, lit_fragment}),
    join({head, terrain_normals_vertex}),
    join({head, stored_normal, terrain_normals_fragment}),
    join({head, light_vertex, terrain_vertex}),
    join({head, light_fragment, fog, stored_normal, terrain_fragment}),
};

} // namespace

shader_source shader_sources[shader_slot_count] = {
    {nullptr, nullptr, nullptr},
    {"lit", texts[0].c_str(), texts[1].c_str()},
    {"env", texts[2].c_str(), texts[3].c_str()},
    {"norm_lit", texts[4].c_str(), texts[5].c_str()},
    {"norm_env", texts[6].c_str(), texts[7].c_str()},
    {"norm_spec_lit", texts[8].c_str(), texts[9].c_str()},
    {"terrain_normals", texts[10].c_str(), texts[11].c_str()},
    {"terrain", texts[12].c_str(), texts[13].c_str()},
};
